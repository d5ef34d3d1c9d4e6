// The Linux kernel's side of SCSI devices: what sysfs lists (address, peripheral type, block
// device) and, on an opened device node, SG_IO, the SCSI address query and plain reads. The
// running kernel answers in use; tests play the kernel with their own.
#pragma once

#include <scsi/sg.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace grelm::platform {

class SgChannel {
 public:
  virtual ~SgChannel() = default;
  // 0, or the errno of the failed ioctl.
  virtual int sg_io(sg_io_hdr_t& header) = 0;
  // SCSI_IOCTL_GET_IDLUN: 0 and the two words, or the errno.
  virtual int get_idlun(int (&idlun)[2]) = 0;
  // pread: the count read, or -1 with errno set.
  virtual ssize_t read_at(void* buffer, std::size_t size, off_t offset) = 0;
};

// A SCSI device as /sys/class/scsi_device names it, "host:channel:target:lun".
struct SysfsScsiDevice {
  unsigned host = 0;
  unsigned channel = 0;
  unsigned target = 0;
  unsigned lun = 0;
  unsigned type = 0;       // peripheral device type; 5 is a CD-ROM device
  std::string block_name;  // "sr0"; empty when it has no block device
  std::string host_name;   // the host's driver ("ahci", "usb-storage"); may be empty
};

class ScsiKernel {
 public:
  virtual ~ScsiKernel() = default;
  // Every SCSI device, in no particular order.
  virtual std::vector<SysfsScsiDevice> scsi_devices() = 0;
  // The node /dev/<block_name> opened for SG_IO; nothing when it cannot be opened.
  virtual std::unique_ptr<SgChannel> open(const std::filesystem::path& node, bool writable) = 0;
};

// The kernel this process runs on.
ScsiKernel& running_kernel();

}  // namespace grelm::platform
