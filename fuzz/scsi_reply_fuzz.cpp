// Fuzzes how a physical drive's answers are read: any SG_IO outcome (SCSI, host and driver
// status, residual count, sense data and bytes) for INQUIRY, READ TOC or READ CD gives an
// outcome, never a read past the buffers, and "done" only with the data the command promises.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cdrom/scsi_commands.h"
#include "cdrom/sg_device_linux.h"

namespace {

using namespace grelm::platform;

// Takes bytes from the front of the input; zeros once it runs out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = (value << 8) | byte();
    return value;
  }
  std::size_t left() const { return size_ - at_; }
  const std::uint8_t* rest() const { return data_ + at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The kernel's answer, read from the fuzz input.
class FuzzedChannel : public SgChannel {
 public:
  explicit FuzzedChannel(Input& input) : input_(input) {}
  int sg_io(sg_io_hdr_t& header) override {
    header.status = input_.byte();
    header.host_status = input_.byte();
    header.driver_status = input_.byte();
    header.info = input_.byte();
    header.resid = static_cast<int>(input_.word());
    // The kernel writes no more sense than allowed.
    header.sb_len_wr = std::min<unsigned char>(input_.byte(), header.mx_sb_len);
    for (unsigned k = 0; k < header.sb_len_wr; ++k) header.sbp[k] = input_.byte();
    const std::size_t bytes = std::min<std::size_t>(input_.left(), header.dxfer_len);
    if (bytes > 0) std::memcpy(header.dxferp, input_.rest(), bytes);
    return 0;
  }
  int get_idlun(int (&)[2]) override { return 0; }
  ssize_t read_at(void*, std::size_t, off_t) override { return 0; }

 private:
  Input& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  std::vector<std::uint8_t> cdb;
  switch (input.byte() % 3) {
    case 0:
      cdb = {scsi::opcode::kInquiry, 0, 0, input.byte(), input.byte(), 0};
      break;
    case 1:
      cdb = {scsi::opcode::kReadToc, 0, 0, 0, 0, 0, 0, input.byte(), input.byte(), 0};
      break;
    default:
      cdb = {scsi::opcode::kReadCd, 0, 0, 0, 0, 0, 0, 0, input.byte(), scsi::kReadCdUserData, 0, 0};
  }
  std::vector<std::uint8_t> buffer(input.byte() * 512u);
  SgDevice device(std::make_unique<FuzzedChannel>(input));
  ScsiTargetReply reply;
  const ScsiOutcome outcome = device.execute(cdb, DataDirection::In, buffer, 5, reply);
  if (reply.sense_length > reply.sense.size()) std::abort();
  if (outcome == ScsiOutcome::Done && buffer.empty() && cdb[0] == scsi::opcode::kReadCd &&
      cdb[8] != 0) {
    std::abort();  // frames asked for, none could have come
  }
  return 0;
}
