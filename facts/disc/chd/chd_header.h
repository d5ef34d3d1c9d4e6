// The header of a CHD file of version 5: 124 bytes, every number big-endian. It names up to four
// codecs by their four-letter tags, the size of the data it holds, where its hunk map and its
// metadata lie, the size of a hunk and of a unit (a CD frame), and the SHA-1 of a parent file
// whose hunks it may take.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace grelm::disc::chd {

inline constexpr std::size_t kHeaderSize = 124;
inline constexpr std::uint32_t kVersion = 5;
// A CD frame as CHD keeps it: the 2,352 bytes of the sector, then its 96 bytes of subcode.
inline constexpr std::uint32_t kSubcodeBytes = 96;
inline constexpr std::uint32_t kFrameBytes = 2352 + kSubcodeBytes;
// The frames of a disc of 100 minutes.
inline constexpr std::uint64_t kMaxFrames = 100 * 60 * 75;

struct Header {
  std::array<std::uint32_t, 4> codecs{};  // 0 where none
  std::uint64_t logical_bytes = 0;
  std::uint64_t map_offset = 0;
  std::uint64_t meta_offset = 0;
  std::uint32_t hunk_bytes = 0;
  std::uint32_t unit_bytes = 0;
  std::uint64_t file_size = 0;                 // of the file it heads
  std::array<std::uint8_t, 20> parent_sha1{};  // zeros when it has no parent
  bool has_parent = false;

  std::uint64_t hunk_count() const { return (logical_bytes + hunk_bytes - 1) / hunk_bytes; }
  bool compressed() const { return codecs[0] != 0; }
};

// Whether `head` begins with the tag of a CHD file.
inline bool looks_chd(std::span<const std::uint8_t> head) {
  static constexpr std::array<std::uint8_t, 8> kTag = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
  return head.size() >= kTag.size() && std::equal(kTag.begin(), kTag.end(), head.begin());
}

// The header at the start of `bytes` (at least kHeaderSize of them) of a file of `file_size`
// bytes; why it is none that can be read otherwise.
std::variant<Header, std::string> parse_header(std::span<const std::uint8_t> bytes,
                                               std::uint64_t file_size);

// A codec's tag as text: "cdlz".
std::string tag_text(std::uint32_t tag);

}  // namespace grelm::disc::chd
