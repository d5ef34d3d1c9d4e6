// The running kernel's SCSI devices: sysfs for the list, ioctls and pread on the device node.
#include <fcntl.h>
#include <scsi/scsi.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

#include "cdrom/scsi_kernel.h"
#include "facts/unique_fd.h"

namespace grelm::platform {
namespace {

// Answers the ScsiKernel interface from the live system. Listing walks sysfs: the address comes
// from each entry's name, the type, block device and host driver from files found through it.
// Opening wraps a device node in a NodeChannel, which owns the descriptor and turns failed ioctls
// into errno values. Details that cannot be read leave their field at its default and do not end
// the walk.
const std::filesystem::path kScsiDevices = "/sys/class/scsi_device";
const std::filesystem::path kScsiHosts = "/sys/class/scsi_host";

class NodeChannel : public SgChannel {
 public:
  explicit NodeChannel(UniqueFd fd) : fd_(std::move(fd)) {}
  int sg_io(sg_io_hdr_t& header) override {
    // Returning 0 means only that the kernel handled the request; how the command itself ended is
    // in the header's status fields.
    return ::ioctl(fd_.get(), SG_IO, &header) == 0 ? 0 : errno;
  }
  int get_idlun(int (&idlun)[2]) override {
    return ::ioctl(fd_.get(), SCSI_IOCTL_GET_IDLUN, idlun) == 0 ? 0 : errno;
  }
  ssize_t read_at(void* buffer, std::size_t size, off_t offset) override {
    return ::pread(fd_.get(), buffer, size, offset);
  }

 private:
  UniqueFd fd_;
};

std::string first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // A file that did not open leaves the line empty, so callers see no difference between missing
  // and blank.
  std::getline(in, line);
  return line;
}

// "2:0:1:0" as its four numbers.
bool parse_address(const std::string& name, SysfsScsiDevice& device) {
  unsigned* fields[] = {&device.host, &device.channel, &device.target, &device.lun};
  const char* at = name.data();
  const char* end = name.data() + name.size();
  for (std::size_t k = 0; k < 4; ++k) {
    const auto [stop, error] = std::from_chars(at, end, *fields[k]);
    // Each of the first three numbers needs a colon after it: "2:0:1" fails at its third number,
    // where the name ends too early.
    if (error != std::errc() || (k < 3 && (stop == end || *stop != ':'))) return false;
    at = stop + (k < 3 ? 1 : 0);
  }
  return at == end;
}

class RunningKernel : public ScsiKernel {
 public:
  std::vector<SysfsScsiDevice> scsi_devices() override {
    std::vector<SysfsScsiDevice> devices;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(kScsiDevices, error), end;
         !error && entry != end; entry.increment(error)) {
      SysfsScsiDevice device;
      if (!parse_address(entry->path().filename().string(), device)) continue;
      const std::filesystem::path sys = entry->path() / "device";
      const std::string type = first_line(sys / "type");
      // Empty text leaves the type at 0, which scsi_cdroms does not take for a CD-ROM.
      std::from_chars(type.data(), type.data() + type.size(), device.type);
      std::error_code no_block;
      for (std::filesystem::directory_iterator block(sys / "block", no_block), none;
           !no_block && block != none; block.increment(no_block)) {
        device.block_name = block->path().filename().string();
        break;
      }
      device.host_name =
          first_line(kScsiHosts / ("host" + std::to_string(device.host)) / "proc_name");
      devices.push_back(std::move(device));
    }
    return devices;
  }

  std::unique_ptr<SgChannel> open(const std::filesystem::path& node, bool writable) override {
    // O_NONBLOCK lets a CD-ROM drive be opened with no disc in it.
    UniqueFd fd(::open(node.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return nullptr;
    return std::make_unique<NodeChannel>(std::move(fd));
  }
};

}  // namespace

ScsiKernel& running_kernel() {
  static RunningKernel kernel;
  return kernel;
}

}  // namespace grelm::platform
