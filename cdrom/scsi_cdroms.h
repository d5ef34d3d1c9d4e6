// The machine's SCSI CD-ROM devices at the addresses the played Windows 9x's ASPI module gives
// them: host adapter 0 holds the discs attached from CUE/BIN, adapters 1, 2, ... are the Linux
// SCSI hosts that have a CD-ROM device, in the order of their host numbers; target and LUN are
// the ones sysfs tells. The I/O supervisor host names its physical drives by the same addresses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cdrom/scsi_device.h"
#include "cdrom/scsi_kernel.h"

namespace grelm::platform {

inline constexpr std::uint8_t kAttachedDiscsAdapter = 0;

struct ScsiCdrom {
  std::filesystem::path node;  // /dev/sr0
  ScsiAddress address;         // the module's adapter, target and LUN
  unsigned host = 0;           // the Linux host number
  std::string host_name;       // its driver, as sysfs names it
};

// Sorted by address. A device on a second channel of a host, at a target and LUN that one on
// the first channel has already, cannot be told apart by ASPI and is left out.
std::vector<ScsiCdrom> scsi_cdroms(ScsiKernel& kernel);

// The adapter count of such a list: the attached discs' adapter and one per host.
std::uint8_t aspi_adapter_count(const std::vector<ScsiCdrom>& cdroms);

// The CD-ROM device behind `node` (following links such as /dev/cdrom); nothing for others.
std::optional<ScsiCdrom> scsi_cdrom_of(const std::filesystem::path& node,
                                       ScsiKernel& kernel = running_kernel());

}  // namespace grelm::platform
