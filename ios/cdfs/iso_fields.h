// Field readers for the disc's fixed layouts. Numbers recorded in both byte orders are taken from
// their little-endian half, so a disc whose halves disagree reads the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "facts/byte_order.h"

namespace grelm::cdfs {

inline std::uint16_t load_both16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return load_le16(bytes.data() + at);
}

inline std::uint32_t load_both32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return load_le32(bytes.data() + at);
}

}  // namespace grelm::cdfs
