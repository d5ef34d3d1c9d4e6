// What a letter is to the insert and eject commands when it is no virtual drive of the running
// driver, in words that name the real state: a virtual drive whose host is not running is not
// called a CD-ROM drive.
#pragma once

#include <cstdint>
#include <string>

namespace grelm::cli {

// Whether the letter stands for a virtual drive in the drive-letter table (the host publishes
// its drives there), whether or not its host runs.
bool published_as_virtual_drive(std::int32_t letter);

// The message for a letter whose class (gm_get_type) is not a virtual drive.
std::string not_a_virtual_drive(std::int32_t letter, std::int32_t drive_class);

}  // namespace grelm::cli
