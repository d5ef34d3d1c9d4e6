// Pass-through to physical CD-ROM drives: SG_IO on the block device, the SCSI address from
// SCSI_IOCTL_GET_IDLUN, and the volume as the device's bytes.
#include "cdrom/sg_device_linux.h"

#include <cerrno>

#include "cdrom/scsi_commands.h"
#include "facts/read_fully.h"

namespace grelm::platform {
namespace {

// The host and driver status values of the SCSI midlayer that SG_IO passes on.
constexpr unsigned kHostNoConnect = 0x01;
constexpr unsigned kHostTimeOut = 0x03;
constexpr unsigned kDriverTimeOut = 0x06;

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

ScsiOutcome outcome_of_errno(int error) {
  switch (error) {
    case EBADF:
    case ENODEV:
    case ENXIO:
      return ScsiOutcome::InvalidHandle;
    case ETIMEDOUT:
      return ScsiOutcome::TimedOut;
    default:
      return ScsiOutcome::Failed;
  }
}

}  // namespace

std::unique_ptr<SgDevice> SgDevice::open(const std::filesystem::path& device, bool writable) {
  std::unique_ptr<SgChannel> channel = running_kernel().open(device, writable);
  return channel ? std::make_unique<SgDevice>(std::move(channel)) : nullptr;
}

ScsiOutcome SgDevice::run(std::span<const std::uint8_t> cdb, DataDirection direction,
                          std::span<std::uint8_t> data, unsigned timeout_seconds,
                          ScsiTargetReply& reply) {
  reply = ScsiTargetReply{};
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.cmd_len = static_cast<unsigned char>(cdb.size());
  header.cmdp = const_cast<unsigned char*>(cdb.data());
  header.dxfer_direction = data.empty() ? SG_DXFER_NONE : sg_direction(direction);
  header.dxfer_len = static_cast<unsigned>(data.size());
  header.dxferp = data.data();
  header.mx_sb_len = static_cast<unsigned char>(reply.sense.size());
  header.sbp = reply.sense.data();
  header.timeout = timeout_seconds * 1000;
  if (const int error = channel_->sg_io(header); error != 0) return outcome_of_errno(error);
  reply.status = header.status;
  reply.sense_length = std::min<std::size_t>(header.sb_len_wr, reply.sense.size());
  if (header.host_status == kHostTimeOut || (header.driver_status & 0x0F) == kDriverTimeOut) {
    return ScsiOutcome::TimedOut;
  }
  if (header.host_status == kHostNoConnect) return ScsiOutcome::InvalidHandle;
  if (header.status == scsi::kStatusCheckCondition) {
    // A unit attention after a disc change is what Windows reports as a changed medium.
    const std::uint8_t key = scsi::sense_key_of({reply.sense.data(), reply.sense_length});
    return key == scsi::sense_key::kUnitAttention ? ScsiOutcome::MediaChanged : ScsiOutcome::Failed;
  }
  if ((header.info & SG_INFO_OK_MASK) != SG_INFO_OK) return ScsiOutcome::Failed;
  // A command that reads answers whole or fails, even with no room for its answer.
  const std::size_t missing = header.resid > 0 ? static_cast<std::size_t>(header.resid) : 0;
  const std::size_t transferred = data.size() - std::min(missing, data.size());
  if (direction == DataDirection::In && !scsi::transfer_complete(cdb, data, transferred)) {
    return ScsiOutcome::ShortTransfer;
  }
  return ScsiOutcome::Done;
}

std::optional<ScsiAddress> SgDevice::address() {
  // Four bytes: target, LUN, channel, host, lowest byte first.
  int idlun[2] = {};
  if (channel_->get_idlun(idlun) != 0) return std::nullopt;
  const auto word = static_cast<std::uint32_t>(idlun[0]);
  return ScsiAddress{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word),
                     static_cast<std::uint8_t>(word >> 8)};
}

std::ptrdiff_t SgDevice::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  const ReadResult read =
      read_fully_with([this](std::uint8_t* data, std::size_t size,
                             off_t at) { return channel_->read_at(data, size, at); },
                      offset, out);
  // Bytes read before a failure are good: they come back as a short read, and the next read meets
  // the failure.
  if (read.stop == ReadStop::Error && read.count == 0) return -1;
  return static_cast<std::ptrdiff_t>(read.count);
}

}  // namespace grelm::platform
