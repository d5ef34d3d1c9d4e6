// SCSI pass-through to the CD-ROM drive of a drive letter, as IOCTL_SCSI_PASS_THROUGH_DIRECT and
// IOCTL_SCSI_GET_ADDRESS on "\\.\E:" give it: one command with its data, and the drive's SCSI
// address. Physical drives (cdrom:/dev/srN) answer through SG_IO, emulated ones (emulated:CUE)
// from their files; callers never see which.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/drive_letter.h"

namespace grelm::platform {

enum class DataDirection { None, In, Out };

// How a command ended, in the terms of the system errors that pass-through callers act on.
enum class ScsiOutcome {
  Done,           // the command completed with all its data
  MediaChanged,   // ERROR_MEDIA_CHANGED: the disc was changed since the device was opened
  InvalidHandle,  // ERROR_INVALID_HANDLE: the device is gone
  TimedOut,       // the command did not end within its time-out
  ShortTransfer,  // the command ended with less data than it answers
  Failed,         // any other error, a check condition among them
};

// What the target answered beside the outcome: its SCSI status and, after a check condition,
// the sense data it returned.
struct ScsiTargetReply {
  static constexpr std::size_t kSenseCapacity = 32;
  std::uint8_t status = 0;
  std::array<std::uint8_t, kSenseCapacity> sense{};
  std::size_t sense_length = 0;
};

// IOCTL_SCSI_GET_ADDRESS: the path ID is not used by anyone.
struct ScsiAddress {
  std::uint8_t port = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;

  bool operator==(const ScsiAddress&) const = default;
};

class ScsiDevice {
 public:
  virtual ~ScsiDevice() = default;

  ScsiOutcome execute(std::span<const std::uint8_t> cdb, DataDirection direction,
                      std::span<std::uint8_t> data, unsigned timeout_seconds) {
    ScsiTargetReply ignored;
    return run(cdb, direction, data, timeout_seconds, ignored);
  }
  ScsiOutcome execute(std::span<const std::uint8_t> cdb, DataDirection direction,
                      std::span<std::uint8_t> data, unsigned timeout_seconds,
                      ScsiTargetReply& reply) {
    return run(cdb, direction, data, timeout_seconds, reply);
  }
  virtual std::optional<ScsiAddress> address() = 0;

 private:
  virtual ScsiOutcome run(std::span<const std::uint8_t> cdb, DataDirection direction,
                          std::span<std::uint8_t> data, unsigned timeout_seconds,
                          ScsiTargetReply& reply) = 0;
};

// CreateFile("\\.\E:"): the device of a CD-ROM letter; nothing for other letters or when it
// cannot be opened. `writable` asks for read and write access, which emulated discs refuse.
std::unique_ptr<ScsiDevice> open_scsi_device(DriveLetter letter, bool writable);

}  // namespace grelm::platform
