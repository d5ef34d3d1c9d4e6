// The bits of a CHD hunk map, read from the most significant bit of each byte on.
#pragma once

#include <cstdint>
#include <span>

namespace grelm::disc::chd {

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `count` bits (at most 32) as a number; zeros past the end, which overran() tells.
  std::uint32_t read(unsigned count) {
    std::uint32_t value = 0;
    for (unsigned k = 0; k < count; ++k) value = (value << 1) | next_bit();
    return value;
  }
  // The next `count` bits without taking them.
  std::uint32_t peek(unsigned count) const {
    BitReader copy = *this;
    return copy.read(count);
  }
  void skip(unsigned count) { read(count); }
  bool overran() const { return overran_; }

 private:
  std::uint32_t next_bit() {
    if (position_ >= bytes_.size() * 8) {
      overran_ = true;
      return 0;
    }
    const std::uint32_t bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  bool overran_ = false;
};

}  // namespace grelm::disc::chd
