// The pass-through drive table and its ASPI emulation.
#include "grelmcore/cdaccess/pass_through.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "cdrom/aspi/request_blocks.h"
#include "cdrom/scsi_commands.h"
#include "facts/byte_order.h"
#include "grelmcore/cdaccess/command_blocks.h"
#include "grelmcore/drives/library_platform.h"
#include "platform/drive_letters.h"

namespace grelm::cd {
namespace {

constexpr char kFirstLetter = 'C';
constexpr unsigned kProbeTimeoutSeconds = 2;
constexpr unsigned kCommandTimeoutSeconds = 5;
constexpr std::uint8_t kEmulatedScsiId = 7;
constexpr std::uint8_t kMaximumTargets = 8;
constexpr std::uint32_t kMaximumTransfer = 65536;
constexpr char kManagerId[] = "VOASPI v0.000001";
constexpr char kAdapterId[] = "SCSI Adapter    ";
constexpr std::size_t kAdapterDigit = 13;

template <typename Request>
Request& request_as(void* request) {
  return *static_cast<Request*>(request);
}

}  // namespace

PassThroughSystem running_system() {
  return {
      [](platform::DriveLetter letter) {
        return platform::get_drive_type(letter.root_path()) == platform::DriveType::Cdrom;
      },
      platform::open_scsi_device,
      drives::library_platform() == platform::PlatformId::WindowsNt,
  };
}

std::unique_ptr<platform::ScsiDevice> PassThrough::open_device(platform::DriveLetter letter) const {
  if (!system_.nt) return nullptr;
  // NT 5 and later open read and write first, then read only.
  std::unique_ptr<platform::ScsiDevice> device = system_.open(letter, true);
  return device ? std::move(device) : system_.open(letter, false);
}

void PassThrough::probe_drive(platform::DriveLetter letter, PassThroughEntry& entry) const {
  std::unique_ptr<platform::ScsiDevice> device = open_device(letter);
  if (!device) return;
  std::uint8_t data[kInquiryLength] = {};
  if (device->execute(inquiry_cdb(), platform::DataDirection::In, data, kProbeTimeoutSeconds) !=
      platform::ScsiOutcome::Done) {
    return;
  }
  std::copy_n(data, kCachedInquirySize, entry.inquiry.begin());
  const std::optional<platform::ScsiAddress> address = device->address();
  if (!address) return;
  entry.address = {address->port, address->target, address->lun};
  entry.letter = letter.upper();
  entry.used = true;
  entry.device.reset();
}

void PassThrough::initialise() {
  if (initialised_) return;
  clear();
  std::set<std::uint8_t> ports = {0};
  std::size_t found = 0;
  for (char c = kFirstLetter; c <= 'Z'; ++c) {
    const platform::DriveLetter letter = *platform::DriveLetter::from_char(c);
    if (!system_.is_cdrom(letter)) continue;
    PassThroughEntry& entry = entries_[letter.index()];
    probe_drive(letter, entry);
    if (!entry.used) continue;
    ++found;
    ports.insert(entry.address.adapter);
  }
  adapter_count_ = static_cast<std::uint8_t>(ports.size());
  initialised_ = true;
  drives_present_ = found > 0;
}

void PassThrough::clear() {
  for (PassThroughEntry& entry : entries_) entry = PassThroughEntry{};
  adapter_count_ = 0;
  initialised_ = false;
  drives_present_ = false;
}

std::uint32_t PassThrough::support_info() const {
  if (adapter_count_ > 0) return (std::uint32_t{aspi::status::kComplete} << 8) | adapter_count_;
  return std::uint32_t{aspi::status::kNoAdapters} << 8;
}

PassThroughEntry* PassThrough::used_entry(const ScsiTarget& address) {
  for (std::size_t i = platform::DriveLetter::from_char(kFirstLetter)->index(); i < entries_.size();
       ++i) {
    if (entries_[i].used && entries_[i].address == address) return &entries_[i];
  }
  return nullptr;
}

void PassThrough::ensure_open(const ScsiTarget& address) {
  PassThroughEntry* entry = used_entry(address);
  if (entry != nullptr && !entry->device) {
    entry->device = open_device(*platform::DriveLetter::from_char(entry->letter));
  }
}

std::uint32_t PassThrough::send_command(void* request) {
  if (request == nullptr) return aspi::status::kError;
  aspi::SrbHeader& header = request_as<aspi::SrbHeader>(request);
  switch (header.command) {
    case aspi::command::kHostAdapterInquiry:
      return host_adapter_inquiry(request);
    case aspi::command::kGetDeviceType:
      return get_device_type(request);
    case aspi::command::kExecuteScsi:
      return execute(request);
    default:
      header.status = aspi::status::kError;
      return aspi::status::kError;
  }
}

std::uint32_t PassThrough::host_adapter_inquiry(void* request) const {
  auto& inquiry = request_as<aspi::SrbHostAdapterInquiry>(request);
  inquiry.adapter_count = adapter_count_;
  if (inquiry.header.adapter >= adapter_count_) {
    inquiry.header.status = aspi::status::kInvalidAdapter;
    return aspi::status::kInvalidAdapter;
  }
  inquiry.scsi_id = kEmulatedScsiId;
  std::memcpy(inquiry.manager_id, kManagerId, sizeof inquiry.manager_id);
  std::memcpy(inquiry.adapter_id, kAdapterId, sizeof inquiry.adapter_id);
  inquiry.adapter_id[kAdapterDigit] = static_cast<char>('0' + inquiry.header.adapter);
  std::memset(inquiry.unique, 0, sizeof inquiry.unique);
  inquiry.unique[3] = kMaximumTargets;
  store_le32(inquiry.unique + 4, kMaximumTransfer);
  inquiry.header.status = aspi::status::kComplete;
  return aspi::status::kComplete;
}

std::uint32_t PassThrough::get_device_type(void* request) {
  auto& query = request_as<aspi::SrbGetDeviceType>(request);
  const bool found = used_entry({query.header.adapter, query.target, query.lun}) != nullptr;
  query.header.status = found ? aspi::status::kComplete : aspi::status::kNoDevice;
  query.device_type = found ? aspi::kCdromDeviceType : aspi::kUnknownDeviceType;
  return query.header.status;
}

std::uint32_t PassThrough::execute(void* request) {
  auto& command = request_as<aspi::SrbExecuteScsi>(request);
  PassThroughEntry* entry = used_entry({command.header.adapter, command.target, command.lun});
  if (entry == nullptr) {
    command.header.status = aspi::status::kError;
    return aspi::status::kError;
  }
  if (command.cdb[0] == platform::scsi::opcode::kInquiry) {
    std::memcpy(command.data, entry->inquiry.data(),
                std::min<std::size_t>(command.data_length, kCachedInquirySize));
    command.header.status = aspi::status::kComplete;
    return aspi::status::kComplete;
  }
  const platform::DataDirection direction =
      (command.header.flags & aspi::flags::kDataIn) != 0    ? platform::DataDirection::In
      : (command.header.flags & aspi::flags::kDataOut) != 0 ? platform::DataDirection::Out
                                                            : platform::DataDirection::None;
  const platform::DriveLetter letter = *platform::DriveLetter::from_char(entry->letter);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!entry->device) entry->device = open_device(letter);
    const platform::ScsiOutcome outcome =
        entry->device
            ? entry->device->execute({command.cdb, command.cdb_length}, direction,
                                     {command.data, command.data_length}, kCommandTimeoutSeconds)
            : platform::ScsiOutcome::InvalidHandle;
    if (outcome == platform::ScsiOutcome::Done) {
      command.header.status = aspi::status::kComplete;
      return aspi::status::kComplete;
    }
    command.header.status = aspi::status::kError;
    command.target_status = aspi::status::kError;
    if (attempt > 0) break;
    if (outcome != platform::ScsiOutcome::MediaChanged &&
        outcome != platform::ScsiOutcome::InvalidHandle) {
      break;
    }
    // The probe fills the entry afresh with no device open, so the repeat opens it again; a
    // drive that is gone leaves the entry unused.
    PassThroughEntry fresh;
    probe_drive(letter, fresh);
    if (!fresh.used) {
      entry->used = false;
      break;
    }
    *entry = std::move(fresh);
  }
  return aspi::status::kError;
}

}  // namespace grelm::cd
