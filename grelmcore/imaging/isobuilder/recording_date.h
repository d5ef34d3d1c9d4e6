// The dates of the file system: the 7-byte recording dates of directory records and Rock Ridge
// TF entries, the 17-byte dates of the volume descriptors and the ctime text of the version
// sector, all in local time.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

using DescriptorDate = std::array<std::uint8_t, 17>;
inline constexpr std::size_t kCtimeTextLength = 25;

// Local minus Greenwich time in 15-minute units. Dates in different years differ by one day,
// whichever way, so that the turn of the year does not count as a year of days.
std::int8_t greenwich_offset(const std::tm& local, const std::tm& greenwich);

RecordingDate recording_date(std::time_t time);

// "YYYYMMDDhhmmss00" and the offset from Greenwich.
DescriptorDate descriptor_date(std::time_t time);
// The descriptors' expiration date: sixteen '0' digits and offset 0.
DescriptorDate unset_descriptor_date();

// "Wed Jun 30 21:49:08 1993\n": weekday, month, day, time and year in English, as ctime gives them.
std::array<char, kCtimeTextLength> ctime_text(std::time_t time);

}  // namespace grelm::iso
