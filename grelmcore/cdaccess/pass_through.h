// The pass-through transport: ASPI requests answered through the CD-ROM letters' devices
// (IOCTL_SCSI_PASS_THROUGH_DIRECT and IOCTL_SCSI_GET_ADDRESS on "\\.\E:"), for when no ASPI
// module can be loaded. It keeps a table of 26 letters with the SCSI address and the cached
// INQUIRY bytes of each CD-ROM drive found.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "cdrom/scsi_device.h"
#include "grelmcore/cdaccess/slot_table.h"
#include "platform/drive_letter.h"

namespace grelm::cd {

inline constexpr std::size_t kCachedInquirySize = 36;

struct PassThroughEntry {
  ScsiTarget address;  // adapter = port number
  char letter = 0;
  bool used = false;
  std::unique_ptr<platform::ScsiDevice> device;
  std::array<std::uint8_t, kCachedInquirySize> inquiry{};
};

// Where the table gets its devices; tests hand in their own.
struct PassThroughSystem {
  std::function<bool(platform::DriveLetter)> is_cdrom;
  std::function<std::unique_ptr<platform::ScsiDevice>(platform::DriveLetter, bool writable)> open;
  bool nt = true;  // the letters can be opened as devices only on Windows NT
};

// The system of this process: the letter table's CD-ROM drives, NT as the library decided.
PassThroughSystem running_system();

class PassThrough {
 public:
  explicit PassThrough(PassThroughSystem system) : system_(std::move(system)) {}

  // Fills the table once; later calls do nothing.
  void initialise();
  // Closes every device and empties the table.
  void clear();

  bool initialised() const { return initialised_; }
  bool drives_present() const { return drives_present_; }
  std::uint8_t adapter_count() const { return adapter_count_; }
  const PassThroughEntry& entry(platform::DriveLetter letter) const {
    return entries_[letter.index()];
  }

  // pt_open_device, pt_probe_drive.
  std::unique_ptr<platform::ScsiDevice> open_device(platform::DriveLetter letter) const;
  void probe_drive(platform::DriveLetter letter, PassThroughEntry& entry) const;

  // pt_support_info, pt_send_command.
  std::uint32_t support_info() const;
  std::uint32_t send_command(void* request);

  // Opens the device of the drive at `address` unless it is open already.
  void ensure_open(const ScsiTarget& address);

 private:
  PassThroughEntry* used_entry(const ScsiTarget& address);
  std::uint32_t host_adapter_inquiry(void* request) const;
  std::uint32_t get_device_type(void* request);
  std::uint32_t execute(void* request);

  PassThroughSystem system_;
  std::array<PassThroughEntry, platform::DriveLetter::kCount> entries_;
  std::uint8_t adapter_count_ = 0;
  bool initialised_ = false;
  bool drives_present_ = false;
};

}  // namespace grelm::cd
