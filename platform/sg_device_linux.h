// A physical CD-ROM drive's block device (/dev/srN) as pass-through device and as volume.
#ifndef PLATFORM_SG_DEVICE_LINUX_H
#define PLATFORM_SG_DEVICE_LINUX_H

#include <filesystem>
#include <memory>

#include "platform/drive_volume.h"
#include "platform/scsi_device.h"
#include "platform/unique_fd.h"

namespace grelm::platform {

class SgDevice : public ScsiDevice, public DriveVolume {
 public:
  static std::unique_ptr<SgDevice> open(const std::filesystem::path& device, bool writable);

  ScsiOutcome execute(std::span<const std::uint8_t> cdb, DataDirection direction,
                      std::span<std::uint8_t> data, unsigned timeout_seconds) override;
  std::optional<ScsiAddress> address() override;
  std::ptrdiff_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  explicit SgDevice(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace grelm::platform

#endif  // PLATFORM_SG_DEVICE_LINUX_H
