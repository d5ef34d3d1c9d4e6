// Decoding of the two recorded time forms into UTC time stamps.
#include "ios/cdfs/iso_time.h"

#include <algorithm>
#include <chrono>

namespace grelm::cdfs {
namespace {

struct CivilTime {
  int year;
  unsigned month, day, hour, minute, second;
  std::uint32_t nanoseconds;
  std::int8_t gmt_offset;  // 15-minute units east of GMT
};

// Offsets outside -12:00 .. +13:00 cannot be meant; such times are taken as GMT.
constexpr int kMinOffset = -48;
constexpr int kMaxOffset = 52;

std::optional<Timestamp> to_timestamp(const CivilTime& t) {
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month{t.month},
                                         std::chrono::day{t.day}};
  if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  const int offset = (t.gmt_offset < kMinOffset || t.gmt_offset > kMaxOffset) ? 0 : t.gmt_offset;
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  const std::int64_t local = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return Timestamp{local - std::int64_t{offset} * 15 * 60, t.nanoseconds};
}

// The number the bytes spell in ASCII digits; nothing when one is not a digit.
std::optional<unsigned> digits(std::span<const std::uint8_t> bytes) {
  unsigned value = 0;
  for (const std::uint8_t c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<Timestamp> decode_short_time(std::span<const std::uint8_t, kShortTimeSize> bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
    return std::nullopt;
  }
  return to_timestamp({1900 + bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], 0,
                       static_cast<std::int8_t>(bytes[6])});
}

std::optional<Timestamp> decode_long_time(std::span<const std::uint8_t, kLongTimeSize> bytes) {
  const auto year = digits(bytes.subspan(0, 4));
  const auto month = digits(bytes.subspan(4, 2));
  const auto day = digits(bytes.subspan(6, 2));
  const auto hour = digits(bytes.subspan(8, 2));
  const auto minute = digits(bytes.subspan(10, 2));
  const auto second = digits(bytes.subspan(12, 2));
  const auto hundredths = digits(bytes.subspan(14, 2));
  if (!year || !month || !day || !hour || !minute || !second || !hundredths) return std::nullopt;
  // An unset time is all zero digits.
  if (*year == 0 && *month == 0 && *day == 0) return std::nullopt;
  return to_timestamp({static_cast<int>(*year), *month, *day, *hour, *minute, *second,
                       *hundredths * 10'000'000u, static_cast<std::int8_t>(bytes[16])});
}

}  // namespace grelm::cdfs
