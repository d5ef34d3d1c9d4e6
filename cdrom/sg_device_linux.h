// A physical CD-ROM drive's block device (/dev/srN) as pass-through device and as volume: SCSI
// commands through SG_IO with their sense data, time-out and transfer length checked.
#pragma once

#include <filesystem>
#include <memory>

#include "cdrom/drive_volume.h"
#include "cdrom/scsi_device.h"
#include "cdrom/scsi_kernel.h"

namespace grelm::platform {

class SgDevice : public ScsiDevice, public DriveVolume {
 public:
  // The node opened through the running kernel; nothing when it cannot be opened.
  static std::unique_ptr<SgDevice> open(const std::filesystem::path& device, bool writable);
  explicit SgDevice(std::unique_ptr<SgChannel> channel) : channel_(std::move(channel)) {}

  std::optional<ScsiAddress> address() override;
  std::ptrdiff_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  ScsiOutcome run(std::span<const std::uint8_t> cdb, DataDirection direction,
                  std::span<std::uint8_t> data, unsigned timeout_seconds,
                  ScsiTargetReply& reply) override;

  std::unique_ptr<SgChannel> channel_;
};

}  // namespace grelm::platform
