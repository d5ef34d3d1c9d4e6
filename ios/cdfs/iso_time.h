// Recording times as a disc stores them: the 7-byte binary form of directory records and the
// 17-byte digit form of descriptors and Rock Ridge long time stamps, both with a signed offset
// from GMT in 15-minute units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace grelm::cdfs {

inline constexpr std::size_t kShortTimeSize = 7;
inline constexpr std::size_t kLongTimeSize = 17;

// Seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
struct Timestamp {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// Nothing for an unset (all-zero) or impossible date.
std::optional<Timestamp> decode_short_time(std::span<const std::uint8_t, kShortTimeSize> bytes);
std::optional<Timestamp> decode_long_time(std::span<const std::uint8_t, kLongTimeSize> bytes);

}  // namespace grelm::cdfs
