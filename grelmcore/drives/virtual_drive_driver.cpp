// The driver of the platform the library decided on at load.
#include "grelmcore/drives/virtual_drive_driver.h"

#include "grelmcore/drives/library_platform.h"
#include "grelmcore/drives/nt_driver.h"
#include "grelmcore/drives/win9x_driver.h"

namespace grelm::drives {

const VirtualDriveDriver& running_driver() {
  static const Win9xDriver win9x;
  static const NtDriver nt;
  if (library_platform() == platform::PlatformId::WindowsNt) {
    return nt;
  }
  return win9x;
}

}  // namespace grelm::drives
