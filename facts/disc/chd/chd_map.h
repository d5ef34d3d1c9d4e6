// The hunk map of a CHD file: for each hunk, how it is stored. A compressed file's map is itself
// compressed: a 16-byte header (the length of the compressed map, where the first hunk lies, the
// map's CRC-16 and the bit widths of its fields), a Huffman code of each hunk's kind with runs of
// repeats, then each hunk's length, CRC-16 or the hunk it repeats. An uncompressed file's map is
// one 4-byte number per hunk: where the hunk lies, counted in hunks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "facts/disc/chd/chd_header.h"

namespace grelm::disc::chd {

enum class HunkKind {
  Codec,         // `length` bytes at `offset` for codec number `codec` of the header
  Uncompressed,  // a hunk's bytes at `offset` as they are
  Zeros,         // no bytes kept: zeros (an uncompressed file's hunk never written)
  Self,          // the same bytes as hunk number `offset` of this file
  Parent,        // the bytes of unit `offset` on of the parent file
};

struct Hunk {
  HunkKind kind = HunkKind::Zeros;
  std::uint8_t codec = 0;
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
  std::uint16_t crc = 0;
  bool has_crc = false;  // a compressed file's map keeps one for the hunks it stores
};

// Reads `out.size()` bytes at `offset` of the file; false when they are not there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The map of the file `header` heads, read through `read`; why it cannot be used otherwise.
std::variant<std::vector<Hunk>, std::string> read_map(const Header& header, const ReadAt& read);

// The CRC-16 CHD keeps of hunks and of the map: polynomial 0x1021, from 0xFFFF, not reflected.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

}  // namespace grelm::disc::chd
