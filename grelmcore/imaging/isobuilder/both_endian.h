// ISO 9660's both-byte-order fields: the little-endian form followed by the big-endian one.
#pragma once

#include <cstdint>

#include "facts/byte_order.h"

namespace grelm::iso {

inline void store_both16(std::uint8_t* p, std::uint16_t v) {
  store_le16(p, v);
  store_be16(p + 2, v);
}

inline void store_both32(std::uint8_t* p, std::uint32_t v) {
  store_le32(p, v);
  store_be32(p + 4, v);
}

}  // namespace grelm::iso
