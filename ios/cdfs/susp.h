// System use sharing: the entries a directory record's system use area holds, continued through
// "CE" continuation areas elsewhere on the disc. The walk is bounded, so a chain of continuation
// areas that loops or never ends costs a fixed amount of reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ios/cdfs/byte_reader.h"

namespace grelm::cdfs {

inline constexpr std::size_t kSuspHeaderSize = 4;
inline constexpr std::size_t kMaxContinuations = 16;
inline constexpr std::size_t kMaxContinuationBytes = 64 * 1024;

struct SuspEntry {
  std::array<std::uint8_t, 2> signature{};
  std::span<const std::uint8_t> data;  // after the length and version

  bool is(std::string_view name) const {
    return name.size() == 2 && signature[0] == name[0] && signature[1] == name[1];
  }
};

// The number of bytes to skip at the start of every other system use area, when `root_self_area`
// (that of the root directory's "." record) begins with the "SP" entry that announces sharing.
std::optional<std::uint8_t> sharing_skip(std::span<const std::uint8_t> root_self_area);

// Calls `visit` for each entry in order, continuation and terminator entries aside; the entry's
// data is only valid during the call. An entry whose length does not fit ends its area, and a
// continuation area outside the volume is left out. kIoError when reading a continuation failed.
ReadStatus walk_system_use(std::span<const std::uint8_t> area, const ByteReader& reader,
                           std::uint32_t block_size,
                           const std::function<void(const SuspEntry&)>& visit);

}  // namespace grelm::cdfs
