// What a drive letter is to the drive functions: the classes that gm_get_type returns.
#pragma once

#include <cstdint>

namespace grelm::drives {

enum class DriveClass : std::int32_t {
  Virtual = 0,        // a CD-ROM drive that the running driver claims
  PhysicalCdrom = 1,  // any other CD-ROM drive, or every one when the driver cannot be opened
  Free = 2,           // no root folder; also any code that is not an upper-case letter
  Other = 3,          // hard disk, removable disk, network drive, RAM disk or unknown type
};

DriveClass classify_drive(std::int32_t letter_code);

}  // namespace grelm::drives
