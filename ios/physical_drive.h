// The host's own port for the machine's physical CD-ROM drives (/dev/sr*): a DCB that names the
// drive as the SCSI layer does (vendor, product, revision, host adapter, target, LUN) and a
// request routine that reads its 2,048-byte sectors.
#pragma once

#include <filesystem>
#include <optional>

#include "ios/abi/ios.h"

namespace grelm::ios {

// What the kernel tells of a CD-ROM block device.
struct PhysicalDriveInfo {
  std::string vendor;    // 8 characters, blank padded
  std::string product;   // 16
  std::string revision;  // 4
  std::uint8_t host_adapter = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
};

// Reads the identification of `device` (/dev/sr0) from sysfs, with the address the played
// system's ASPI module gives it; blanks and zeros where the kernel has none.
PhysicalDriveInfo describe_physical_drive(const std::filesystem::path& device);

// The DCB of a physical drive, ready for IoSupervisor::add_host_drive with the request routine
// below; it keeps a descriptor of the device open in its port-specific field. Nothing when the
// device cannot be opened.
std::optional<Dcb> physical_drive_dcb(const std::filesystem::path& device);
void physical_drive_request(Iop* iop);
void close_physical_drive(Dcb& dcb);

}  // namespace grelm::ios
