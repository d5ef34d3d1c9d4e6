// The CD commands.
#include "grelmcore/cdaccess/cd_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "grelmcore/cdaccess/cd_layer.h"
#include "grelmcore/cdaccess/command_blocks.h"

namespace grelm::cd {
namespace {

constexpr std::uint8_t kDataInFlags = aspi::flags::kDataIn | aspi::flags::kEventNotify;
constexpr std::uint8_t kDefaultTargets = 8;
constexpr std::uint8_t kLunsPerTarget = 8;

template <std::size_t N>
std::uint8_t execute(const ScsiTarget& address, const std::array<std::uint8_t, N>& cdb,
                     std::uint8_t* data, std::uint32_t length) {
  aspi::SrbExecuteScsi request;
  request.header.command = aspi::command::kExecuteScsi;
  request.header.adapter = address.adapter;
  request.header.flags = kDataInFlags;
  request.target = address.target;
  request.lun = address.lun;
  request.data_length = length;
  request.data = data;
  request.sense_length = aspi::kSenseLength;
  request.cdb_length = static_cast<std::uint8_t>(N);
  std::copy(cdb.begin(), cdb.end(), request.cdb);
  return CdLayer::in_use().submit_request(request);
}

// Copies `count` INQUIRY bytes from `from` and a zero.
void copy_text(char* out, const std::uint8_t* inquiry, std::size_t from, std::size_t count) {
  std::memcpy(out, inquiry + from, count);
  out[count] = '\0';
}

// The slot of a handle in use, or nothing with -7 recorded.
std::optional<std::size_t> slot_of_handle(int handle) {
  CdLayer& layer = CdLayer::in_use();
  if (handle < 1 || handle > static_cast<int>(kSlotCount) || !layer.started() ||
      !layer.slots().in_use(static_cast<std::size_t>(handle - 1))) {
    layer.record_failure(failure::kInvalidHandle);
    return std::nullopt;
  }
  return static_cast<std::size_t>(handle - 1);
}

bool valid_handle(int handle) { return handle >= 1 && handle <= static_cast<int>(kSlotCount); }

// Takes the slot lock of a handle for a command; false, with the reason recorded, for a handle
// out of range or a lock not had in time.
bool lock_handle(int handle, std::optional<ScopedLock>& lock) {
  CdLayer& layer = CdLayer::in_use();
  if (!valid_handle(handle)) {
    layer.record_failure(failure::kInvalidHandle);
    return false;
  }
  lock.emplace(layer.slot_lock(static_cast<std::size_t>(handle - 1)), layer.command_wait_ms());
  if (!lock->held()) {
    layer.record_failure(failure::kLockTimeout);
    return false;
  }
  return true;
}

// A READ TOC command of the drive of `handle`, its answer into `answer`.
std::uint8_t read_toc_answer(int handle, const Cdb10& cdb, std::span<std::uint8_t> answer) {
  CdLayer& layer = CdLayer::in_use();
  std::optional<ScopedLock> lock;
  if (!lock_handle(handle, lock)) return kCommandFailure;
  const std::optional<std::size_t> slot = slot_of_handle(handle);
  if (!slot) return kCommandFailure;
  const std::uint8_t status = execute(layer.slots().address(*slot), cdb, answer.data(),
                                      static_cast<std::uint32_t>(answer.size()));
  if (status != aspi::status::kComplete) {
    layer.record_failure(failure::kRequestFailed, status);
    return kCommandFailure;
  }
  return kCommandSuccess;
}

}  // namespace

ScsiTarget target_of(const DriveDescriptor& drive) {
  return {drive.adapter, drive.target, drive.lun};
}

int adapter_count() {
  const std::uint32_t info = CdLayer::in_use().support_info();
  const auto status = static_cast<std::uint8_t>(info >> 8);
  if (status == aspi::status::kComplete || status == aspi::status::kNoAdapters) {
    return static_cast<int>(info & 0xFF);
  }
  CdLayer::in_use().record_failure(failure::kRequestFailed, status);
  return -1;
}

int device_type(const ScsiTarget& address, std::uint8_t& type) {
  aspi::SrbGetDeviceType request;
  request.header.command = aspi::command::kGetDeviceType;
  request.header.adapter = address.adapter;
  request.target = address.target;
  request.lun = address.lun;
  if (CdLayer::in_use().send_command(&request) != aspi::status::kComplete) {
    type = aspi::kUnknownDeviceType;
    return 0;
  }
  type = request.device_type;
  return 1;
}

std::uint8_t inquire_drive(const ScsiTarget& address, CdListRecord& record) {
  std::uint8_t inquiry[kInquiryLength] = {};
  const std::uint8_t status = execute(address, inquiry_cdb(), inquiry, kInquiryLength);
  if (status != aspi::status::kComplete) {
    CdLayer::in_use().record_failure(failure::kRequestFailed, status);
    return kCommandFailure;
  }
  copy_text(record.vendor, inquiry, 8, 8);
  copy_text(record.product, inquiry, 16, 16);
  copy_text(record.revision, inquiry, 32, 4);
  copy_text(record.vendor_specific, inquiry, 36, 20);
  std::snprintf(record.identification, sizeof record.identification, "%s, %s v%s (%d:%d:%d)",
                record.vendor, record.product, record.revision, address.adapter, address.target,
                address.lun);
  return kCommandSuccess;
}

std::vector<CdListRecord> list_cd_drives() {
  CdLayer& layer = CdLayer::in_use();
  std::vector<CdListRecord> list;
  const int adapters = adapter_count();
  if (adapters <= 0) {
    if (adapters == 0) layer.record_failure(failure::kNoAdapters);
    return list;
  }
  for (int adapter = 0; adapter < adapters; ++adapter) {
    aspi::SrbHostAdapterInquiry inquiry;
    inquiry.header.command = aspi::command::kHostAdapterInquiry;
    inquiry.header.adapter = static_cast<std::uint8_t>(adapter);
    layer.send_command(&inquiry);
    if (inquiry.header.status != aspi::status::kComplete) continue;
    const std::uint8_t targets = inquiry.unique[3] != 0 ? inquiry.unique[3] : kDefaultTargets;
    for (std::uint8_t target = 0; target < targets; ++target) {
      for (std::uint8_t lun = 0; lun < kLunsPerTarget; ++lun) {
        if (list.size() == kMaxListedDrives) return list;
        const ScsiTarget address{static_cast<std::uint8_t>(adapter), target, lun};
        std::uint8_t type = 0;
        if (device_type(address, type) != 1 || type != aspi::kCdromDeviceType) continue;
        CdListRecord& record = list.emplace_back();
        record.address = address;
        inquire_drive(address, record);
      }
    }
  }
  if (list.empty()) layer.record_failure(failure::kNoCdroms);
  return list;
}

int open_drive(const ScsiTarget& address) {
  CdLayer& layer = CdLayer::in_use();
  ScopedLock lock(layer.allocation_lock(), layer.command_wait_ms());
  if (!lock.held() || !layer.started()) {
    layer.record_failure(failure::kLockTimeout);
    return 0;
  }
  SlotTable slots = layer.slots();
  if (slots.slot_of(address)) {
    layer.record_failure(failure::kAlreadyOpen);
    return 0;
  }
  std::uint8_t type = 0;
  if (device_type(address, type) != 1 || type != aspi::kCdromDeviceType) {
    layer.record_failure(failure::kNotCdrom);
    return 0;
  }
  const std::optional<std::size_t> slot = slots.free_slot();
  if (!slot) {
    layer.record_failure(failure::kNoFreeSlot);
    return 0;
  }
  slots.claim(*slot, address);
  slots.set_next_slot(static_cast<std::uint32_t>(*slot));
  if (layer.transport() == Transport::PassThrough) layer.pass_through()->ensure_open(address);
  return static_cast<int>(*slot) + 1;
}

int close_drive(int handle) {
  CdLayer& layer = CdLayer::in_use();
  if (!valid_handle(handle) || !layer.started() ||
      !layer.slots().in_use(static_cast<std::size_t>(handle - 1))) {
    return 0;
  }
  const auto slot = static_cast<std::size_t>(handle - 1);
  ScopedLock lock(layer.slot_lock(slot), layer.command_wait_ms());
  if (!lock.held()) {
    layer.record_failure(failure::kLockTimeout);
    return 0;
  }
  layer.slots().clear(slot);
  return 1;
}

std::uint8_t read_raw_toc(int handle, std::span<std::uint8_t, kRawTocLength> raw) {
  return read_toc_answer(handle, read_toc_cdb(), raw);
}

std::uint8_t read_cd_text(int handle, std::span<std::uint8_t, kCdTextLength> answer) {
  return read_toc_answer(handle, read_cd_text_cdb(), answer);
}

std::uint8_t read_cd_frames(int handle, TrackBuffer& buffer, ReadCdFields fields) {
  CdLayer& layer = CdLayer::in_use();
  const std::optional<std::size_t> slot = slot_of_handle(handle);
  if (!slot) return kCommandFailure;
  const std::uint64_t bytes = std::uint64_t{buffer.frame_count} * audio_frame_bytes(fields);
  if (std::uint64_t{buffer.capacity} < bytes) {
    layer.record_failure(failure::kBufferTooSmall);
    return kCommandFailure;
  }
  ScopedLock lock(layer.slot_lock(*slot), layer.command_wait_ms());
  if (!lock.held()) {
    layer.record_failure(failure::kLockTimeout);
    return kCommandFailure;
  }
  const std::uint8_t status = execute(layer.slots().address(*slot),
                                      read_cd_cdb(buffer.start_frame, buffer.frame_count, fields),
                                      buffer.data, buffer.capacity);
  if (status != aspi::status::kComplete) {
    layer.record_failure(failure::kRequestFailed, status);
    return kCommandFailure;
  }
  buffer.length = static_cast<std::uint32_t>(bytes);
  buffer.start_offset = 0;
  buffer.status = 1;
  return kCommandSuccess;
}

std::uint8_t read_audio(int handle, TrackBuffer& buffer, ReadCdFields fields) {
  std::optional<ScopedLock> lock;
  if (!lock_handle(handle, lock)) return kCommandFailure;
  if (!slot_of_handle(handle)) return kCommandFailure;
  return read_cd_frames(handle, buffer, fields);
}

bool read_frames(int handle, std::uint32_t start, std::uint32_t count, std::span<std::uint8_t> into,
                 ReadCdFields fields) {
  TrackBuffer buffer{start, count, static_cast<std::uint32_t>(into.size()), 0, 0, 0, into.data()};
  return read_audio(handle, buffer, fields) == kCommandSuccess;
}

}  // namespace grelm::cd
