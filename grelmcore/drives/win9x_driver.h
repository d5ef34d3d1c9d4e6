// The Windows 9x port driver GRELM98 behind "\\.\GRELM98".
#pragma once

#include "grelmcore/drives/virtual_drive_driver.h"

namespace grelm::drives {

class Win9xDriver final : public VirtualDriveDriver {
 public:
  // Identify (104): the vendor text "Tessal  " marks the driver's own drives.
  std::optional<bool> claims(platform::DriveLetter letter) const override;
  // Insert (101): the path without its zero as input; the driver reads the letter from the
  // output buffer.
  InsertAnswer insert(platform::DriveLetter letter, std::string_view path) const override;
  bool eject(platform::DriveLetter letter) const override;
  std::optional<std::uint16_t> query_image_type(platform::DriveLetter letter) const override;
};

}  // namespace grelm::drives
