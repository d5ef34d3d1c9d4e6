// Table-driven CRCs of the reflected kind: the polynomial's coefficient of x^0 in the highest bit,
// each byte fed from its lowest bit on. CRC-32 of zlib (0xEDB88320), the EDC of CD-ROM sectors
// (0xD8018001) and the CRC-16 of LAME's Info frame (0xA001) are of this kind.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace grelm {

template <class Word>
constexpr std::array<Word, 256> reflected_crc_table(Word polynomial) {
  std::array<Word, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    Word crc = static_cast<Word>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 1) != 0 ? static_cast<Word>((crc >> 1) ^ polynomial) : static_cast<Word>(crc >> 1);
    }
    table[byte] = crc;
  }
  return table;
}

// The CRC `crc` continued over `bytes`, without any initial value or final inversion of its own.
template <class Word>
constexpr Word reflected_crc(const std::array<Word, 256>& table, Word crc,
                             std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    crc = static_cast<Word>((crc >> 8) ^ table[(crc ^ byte) & 0xFF]);
  }
  return crc;
}

}  // namespace grelm
