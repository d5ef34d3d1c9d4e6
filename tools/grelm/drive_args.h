// Drive letters and drive counts as the drive commands take them, and the names of the drive
// classes that gm_get_type answers.
#pragma once

#include <cstdint>

namespace grelm::cli {

// gm_get_type's classes.
inline constexpr std::int32_t kVirtualDrive = 0;
inline constexpr std::int32_t kPhysicalCdrom = 1;
inline constexpr std::int32_t kFreeLetter = 2;

// "E", "e", "E:" or "E:\" as the letter's ASCII code, upper case; throws UsageError otherwise.
std::int32_t parse_drive_letter(const char* word);

// A whole decimal number; throws UsageError otherwise.
std::int32_t parse_count(const char* word);

// "virtual", "CD-ROM", "free" or "other".
const char* drive_class_name(std::int32_t drive_class);

}  // namespace grelm::cli
