// Pass-through to physical CD-ROM drives: SG_IO on the block device, the SCSI address from
// SCSI_IOCTL_GET_IDLUN, and the volume as the device's bytes.
#include "platform/sg_device_linux.h"

#include <fcntl.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace grelm::platform {
namespace {

constexpr std::uint8_t kUnitAttention = 0x06;
constexpr std::uint8_t kCheckCondition = 0x02;

int sg_direction(DataDirection direction) {
  switch (direction) {
    case DataDirection::In:
      return SG_DXFER_FROM_DEV;
    case DataDirection::Out:
      return SG_DXFER_TO_DEV;
    case DataDirection::None:
      break;
  }
  return SG_DXFER_NONE;
}

}  // namespace

std::unique_ptr<SgDevice> SgDevice::open(const std::filesystem::path& device, bool writable) {
  UniqueFd fd(::open(device.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return nullptr;
  return std::unique_ptr<SgDevice>(new SgDevice(std::move(fd)));
}

ScsiOutcome SgDevice::execute(std::span<const std::uint8_t> cdb, DataDirection direction,
                              std::span<std::uint8_t> data, unsigned timeout_seconds) {
  std::uint8_t sense[32] = {};
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.cmd_len = static_cast<unsigned char>(cdb.size());
  header.cmdp = const_cast<unsigned char*>(cdb.data());
  header.dxfer_direction = data.empty() ? SG_DXFER_NONE : sg_direction(direction);
  header.dxfer_len = static_cast<unsigned>(data.size());
  header.dxferp = data.data();
  header.mx_sb_len = sizeof sense;
  header.sbp = sense;
  header.timeout = timeout_seconds * 1000;
  if (::ioctl(fd_.get(), SG_IO, &header) != 0) {
    return errno == EBADF || errno == ENODEV ? ScsiOutcome::InvalidHandle : ScsiOutcome::Failed;
  }
  if (header.status == kCheckCondition || (header.info & SG_INFO_OK_MASK) != SG_INFO_OK) {
    // A unit attention after a disc change is what Windows reports as a changed medium.
    const std::uint8_t key = (sense[0] & 0x7F) >= 0x72 ? sense[1] & 0x0F : sense[2] & 0x0F;
    return key == kUnitAttention ? ScsiOutcome::MediaChanged : ScsiOutcome::Failed;
  }
  return ScsiOutcome::Done;
}

std::optional<ScsiAddress> SgDevice::address() {
  // Four bytes: target, LUN, channel, host, lowest byte first.
  int idlun[2] = {};
  if (::ioctl(fd_.get(), SCSI_IOCTL_GET_IDLUN, idlun) != 0) return std::nullopt;
  const auto word = static_cast<std::uint32_t>(idlun[0]);
  return ScsiAddress{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word),
                     static_cast<std::uint8_t>(word >> 8)};
}

std::ptrdiff_t SgDevice::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<std::ptrdiff_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(done);
}

}  // namespace grelm::platform
