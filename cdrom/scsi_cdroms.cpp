// ASPI addresses of the kernel's CD-ROM devices.
#include "cdrom/scsi_cdroms.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "platform/cdrom_devices.h"

namespace grelm::platform {
namespace {

// Turns the kernel's unordered device list into sorted CD-ROM addresses, with Linux host numbers
// replaced by consecutive adapter numbers. The list is filtered, sorted and then numbered in one
// pass. The adapter count reads only the last element, so it relies on that order.
constexpr unsigned kCdromDeviceType = 5;
constexpr unsigned kLargestNumber = std::numeric_limits<std::uint8_t>::max();
const std::filesystem::path kDeviceFolder = "/dev";

}  // namespace

std::vector<ScsiCdrom> scsi_cdroms(ScsiKernel& kernel) {
  std::vector<SysfsScsiDevice> devices = kernel.scsi_devices();
  std::erase_if(devices, [](const SysfsScsiDevice& device) {
    // Target and LUN are narrowed to a byte below, where 256 would wrap to 0 and take another
    // device's address.
    return device.type != kCdromDeviceType || device.block_name.empty() ||
           device.target > kLargestNumber || device.lun > kLargestNumber;
  });
  std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
    // Channel comes last so that devices differing only in channel become neighbours, which the
    // duplicate check below needs.
    return std::tie(a.host, a.target, a.lun, a.channel) <
           std::tie(b.host, b.target, b.lun, b.channel);
  });
  std::vector<ScsiCdrom> cdroms;
  unsigned adapter = kAttachedDiscsAdapter;
  for (std::size_t k = 0; k < devices.size(); ++k) {
    const SysfsScsiDevice& device = devices[k];
    const bool new_host = k == 0 || devices[k - 1].host != device.host;
    // Hosts 2, 2 and 5 become adapters 1, 1 and 2.
    if (new_host) ++adapter;
    // The last adapter kept is 254, which makes the count 255.
    if (adapter >= kLargestNumber) break;  // the count must fit its byte
    const ScsiAddress address{static_cast<std::uint8_t>(adapter),
                              static_cast<std::uint8_t>(device.target),
                              static_cast<std::uint8_t>(device.lun)};
    if (!cdroms.empty() && cdroms.back().address == address) continue;
    cdroms.push_back({kDeviceFolder / device.block_name, address, device.host, device.host_name});
  }
  return cdroms;
}

std::uint8_t aspi_adapter_count(const std::vector<ScsiCdrom>& cdroms) {
  return static_cast<std::uint8_t>(cdroms.empty() ? 1 : cdroms.back().address.port + 1);
}

std::optional<ScsiCdrom> scsi_cdrom_of(const std::filesystem::path& node, ScsiKernel& kernel) {
  for (ScsiCdrom& cdrom : scsi_cdroms(kernel)) {
    if (same_device(cdrom.node, node)) return std::move(cdrom);
  }
  return std::nullopt;
}

}  // namespace grelm::platform
