// Finding the LAME extension in an Info frame and renewing its padding and check.
#include "grelmcore/ripper/info_frame.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include "facts/byte_order.h"
#include "facts/reflected_crc.h"

namespace grelm::ripper {
namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kExtensionSize = 36;
constexpr std::size_t kDelayPadding = 21;
constexpr std::size_t kExtensionCrc = 34;
constexpr std::uint16_t kPaddingMask = 0x0FFF;
constexpr std::uint16_t kDelayMask = 0xF000;
constexpr auto kLameCrcTable = reflected_crc_table<std::uint16_t>(0xA001);

// Side information of a layer III frame: MPEG-1 has 17 bytes for one channel and 32 for two,
// MPEG-2 and 2.5 have 9 and 17.
std::size_t side_info_size(const std::uint8_t* header) {
  const bool mpeg1 = ((header[1] >> 3) & 3) == 3;
  const bool mono = (header[3] >> 6) == 3;
  if (mpeg1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

// Where the LAME extension starts, when the frame has one.
std::optional<std::size_t> extension_offset(std::span<const std::uint8_t> frame) {
  if (frame.size() < kHeaderSize || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) {
    return std::nullopt;
  }
  std::size_t at = kHeaderSize + side_info_size(frame.data());
  if (at + 8 > frame.size() ||
      (std::memcmp(&frame[at], "Info", 4) != 0 && std::memcmp(&frame[at], "Xing", 4) != 0)) {
    return std::nullopt;
  }
  const std::uint32_t fields = load_be32(&frame[at + 4]);
  at += 8;
  constexpr std::size_t kFieldSizes[4] = {4, 4, 100, 4};
  for (std::size_t bit = 0; bit < 4; ++bit) {
    if ((fields & (1u << bit)) != 0) at += kFieldSizes[bit];
  }
  if (at + kExtensionSize > frame.size() || std::memcmp(&frame[at], "LAME", 4) != 0) {
    return std::nullopt;
  }
  return at;
}

}  // namespace

std::uint16_t lame_tag_crc16(std::span<const std::uint8_t> bytes) {
  return reflected_crc(kLameCrcTable, std::uint16_t{0}, bytes);
}

bool add_padding(std::span<std::uint8_t> frame, std::uint32_t samples) {
  const std::optional<std::size_t> extension = extension_offset(frame);
  if (!extension) return false;
  // The padding is the low 12 bits of the 24-bit field, the delay's last 4 bits above it.
  std::uint8_t* padding_field = &frame[*extension + kDelayPadding + 1];
  const std::uint16_t field = load_be16(padding_field);
  const std::uint32_t padding = (field & kPaddingMask) + samples;
  if (padding > kPaddingMask) return false;
  store_be16(padding_field, static_cast<std::uint16_t>((field & kDelayMask) | padding));
  const std::size_t crc_at = *extension + kExtensionCrc;
  store_be16(&frame[crc_at], lame_tag_crc16(frame.first(crc_at)));
  return true;
}

}  // namespace grelm::ripper
