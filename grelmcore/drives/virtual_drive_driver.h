// The running system's virtual drive driver as the drive functions use it: the 9x port driver
// or the NT kernel driver, whichever the library's platform has. Every call opens the driver's
// device, sends one request and closes it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/drive_letter.h"

namespace grelm::drives {

// What became of an insert request.
enum class InsertAnswer {
  DriverUnreachable,  // the driver's device cannot be opened: nothing was sent
  PathNotUtf8,        // the path is no UTF-8, so no UTF-16 either: nothing was sent
  PathTooLong,        // the path does not fit the request: nothing was sent
  Refused,            // the driver left the drive empty
  Accepted,           // the image is in the drive
};

class VirtualDriveDriver {
 public:
  virtual ~VirtualDriveDriver() = default;

  // Whether the letter is one of the driver's drives; nothing when the driver cannot be opened.
  virtual std::optional<bool> claims(platform::DriveLetter letter) const = 0;
  virtual InsertAnswer insert(platform::DriveLetter letter, std::string_view path) const = 0;
  // True when the request was sent.
  virtual bool eject(platform::DriveLetter letter) const = 0;
  // The image type in the drive, 0xFFFF when it is empty; nothing when the driver cannot be
  // opened.
  virtual std::optional<std::uint16_t> query_image_type(platform::DriveLetter letter) const = 0;
};

const VirtualDriveDriver& running_driver();

}  // namespace grelm::drives
