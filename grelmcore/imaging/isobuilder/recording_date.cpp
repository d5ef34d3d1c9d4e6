// Local-time dates with their offset from Greenwich.
#include "grelmcore/imaging/isobuilder/recording_date.h"

#include <cstdio>

namespace grelm::iso {
namespace {

// Turns a time into the date forms of the file system, each starting from the same moment broken
// down as local time and as Greenwich time. The offset stored beside the local fields is the
// difference of the two, so no time zone has to be looked up. The text forms are formatted into a
// larger buffer and copied at their fixed length, without the terminating null.
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMinutesPerUnit = 15;

struct LocalAndGreenwich {
  std::tm local{};
  std::tm greenwich{};
};

LocalAndGreenwich broken_down(std::time_t time) {
  LocalAndGreenwich both;
  localtime_r(&time, &both.local);
  gmtime_r(&time, &both.greenwich);
  return both;
}

}  // namespace

std::int8_t greenwich_offset(const std::tm& local, const std::tm& greenwich) {
  int days = local.tm_yday - greenwich.tm_yday;
  // At local 00:30 on 1 January and Greenwich 23:30 on 31 December, the days of the year would
  // differ by about a year. The years make it 1 day: 1440 - 23 * 60 + 0 = 60 minutes, 4 units.
  if (local.tm_year != greenwich.tm_year) days = local.tm_year > greenwich.tm_year ? 1 : -1;
  const int minutes = days * kMinutesPerDay + (local.tm_hour - greenwich.tm_hour) * 60 +
                      (local.tm_min - greenwich.tm_min);
  return static_cast<std::int8_t>(minutes / kMinutesPerUnit);
}

RecordingDate recording_date(std::time_t time) {
  const LocalAndGreenwich t = broken_down(time);
  // The record counts years from 1900 as tm_year does, but months from 1. A negative offset keeps
  // its two's complement bits: -14 is stored as 242.
  return {static_cast<std::uint8_t>(t.local.tm_year),
          static_cast<std::uint8_t>(t.local.tm_mon + 1),
          static_cast<std::uint8_t>(t.local.tm_mday),
          static_cast<std::uint8_t>(t.local.tm_hour),
          static_cast<std::uint8_t>(t.local.tm_min),
          static_cast<std::uint8_t>(t.local.tm_sec),
          static_cast<std::uint8_t>(greenwich_offset(t.local, t.greenwich))};
}

DescriptorDate descriptor_date(std::time_t time) {
  const LocalAndGreenwich t = broken_down(time);
  char digits[64];
  // The closing "00" is the hundredths, which a time_t does not have. The modulo holds the year to
  // four digits, so that the text stays at 16.
  std::snprintf(digits, sizeof(digits), "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d00",
                (t.local.tm_year + 1900) % 10000, t.local.tm_mon + 1, t.local.tm_mday,
                t.local.tm_hour, t.local.tm_min, t.local.tm_sec);
  DescriptorDate date{};
  for (std::size_t i = 0; i < 16; ++i) date[i] = static_cast<std::uint8_t>(digits[i]);
  date[16] = static_cast<std::uint8_t>(greenwich_offset(t.local, t.greenwich));
  return date;
}

DescriptorDate unset_descriptor_date() {
  DescriptorDate date{};
  for (std::size_t i = 0; i < 16; ++i) date[i] = '0';
  return date;
}

std::array<char, kCtimeTextLength> ctime_text(std::time_t time) {
  static constexpr char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const LocalAndGreenwich t = broken_down(time);
  char text[96];
  // Fixed English names keep the text independent of the locale.
  std::snprintf(text, sizeof(text), "%s %s %2d %2.2d:%2.2d:%2.2d %4d\n", kWeekdays[t.local.tm_wday],
                kMonths[t.local.tm_mon], t.local.tm_mday, t.local.tm_hour, t.local.tm_min,
                t.local.tm_sec, (t.local.tm_year + 1900) % 10000);
  std::array<char, kCtimeTextLength> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = text[i];
  return out;
}

}  // namespace grelm::iso
