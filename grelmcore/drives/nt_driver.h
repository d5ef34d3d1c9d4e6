// The Windows NT kernel driver GRELMNT behind "\\.\GRELMCD": each request passes one buffer
// that serves as input and output alike.
#pragma once

#include "grelmcore/drives/virtual_drive_driver.h"

namespace grelm::drives {

class NtDriver final : public VirtualDriveDriver {
 public:
  std::optional<bool> claims(platform::DriveLetter letter) const override;
  InsertAnswer insert(platform::DriveLetter letter, std::string_view path) const override;
  bool eject(platform::DriveLetter letter) const override;
  std::optional<std::uint16_t> query_image_type(platform::DriveLetter letter) const override;
};

}  // namespace grelm::drives
