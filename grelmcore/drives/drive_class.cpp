// The drive type from the drive-letter table, then the driver's answer for CD-ROM drives.
#include "grelmcore/drives/drive_class.h"

#include "grelmcore/drives/virtual_drive_driver.h"
#include "platform/drive_letters.h"

namespace grelm::drives {

DriveClass classify_drive(std::int32_t letter_code) {
  const std::optional<platform::DriveLetter> letter = platform::DriveLetter::from_code(letter_code);
  if (!letter) {
    return DriveClass::Free;
  }
  const platform::DriveType type = platform::get_drive_type(letter->root_path());
  if (type == platform::DriveType::NoRootDir) {
    return DriveClass::Free;
  }
  if (type != platform::DriveType::Cdrom) {
    return DriveClass::Other;
  }
  const std::optional<bool> claimed = running_driver().claims(*letter);
  return claimed.value_or(false) ? DriveClass::Virtual : DriveClass::PhysicalCdrom;
}

}  // namespace grelm::drives
