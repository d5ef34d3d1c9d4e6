// The ASPI request blocks and status values as the played system's ASPI module takes them and
// the CD access layer sends them: the fields of ASPI for Win32 in their order, in the natural
// layout of this machine (a call across a loaded module, not a stored format), with the
// completion event an eventfd that the module signals when a pending request ends.
#pragma once

#include <cstdint>

namespace grelm::aspi {

namespace command {
inline constexpr std::uint8_t kHostAdapterInquiry = 0;
inline constexpr std::uint8_t kGetDeviceType = 1;
inline constexpr std::uint8_t kExecuteScsi = 2;
}  // namespace command

// The request's status byte.
namespace status {
inline constexpr std::uint8_t kPending = 0x00;
inline constexpr std::uint8_t kComplete = 0x01;
inline constexpr std::uint8_t kError = 0x04;
inline constexpr std::uint8_t kInvalidAdapter = 0x81;
inline constexpr std::uint8_t kNoDevice = 0x82;
inline constexpr std::uint8_t kNoAspi = 0xE3;
inline constexpr std::uint8_t kNoAdapters = 0xE8;
}  // namespace status

// Why a request failed on the host adapter's side.
namespace adapter_status {
inline constexpr std::uint8_t kOk = 0x00;
inline constexpr std::uint8_t kCommandTimeout = 0x0B;
inline constexpr std::uint8_t kSelectionTimeout = 0x11;  // no device answers at the address
inline constexpr std::uint8_t kDataOverrunUnderrun = 0x12;
}  // namespace adapter_status

namespace flags {
inline constexpr std::uint8_t kDataIn = 0x08;
inline constexpr std::uint8_t kDataOut = 0x10;
inline constexpr std::uint8_t kEventNotify = 0x40;
}  // namespace flags

inline constexpr std::uint8_t kCdromDeviceType = 5;
inline constexpr std::uint8_t kUnknownDeviceType = 0x1F;
inline constexpr std::uint8_t kSenseLength = 14;
inline constexpr std::uint8_t kSenseAreaSize = 16;

struct SrbHeader {
  std::uint8_t command = 0;
  std::uint8_t status = 0;
  std::uint8_t adapter = 0;
  std::uint8_t flags = 0;
  std::uint32_t reserved = 0;
};

struct SrbHostAdapterInquiry {
  SrbHeader header;
  std::uint8_t adapter_count = 0;
  std::uint8_t scsi_id = 0;
  char manager_id[16] = {};
  char adapter_id[16] = {};
  std::uint8_t unique[16] = {};  // byte 3: maximum targets; bytes 4-7: maximum transfer length
  std::uint16_t reserved = 0;
};

struct SrbGetDeviceType {
  SrbHeader header;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
  std::uint8_t device_type = 0;
  std::uint8_t reserved = 0;
};

struct SrbExecuteScsi {
  SrbHeader header;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
  std::uint16_t reserved1 = 0;
  std::uint32_t data_length = 0;
  std::uint8_t* data = nullptr;
  std::uint8_t sense_length = 0;
  std::uint8_t cdb_length = 0;
  std::uint8_t adapter_status = 0;
  std::uint8_t target_status = 0;      // the SCSI status byte
  std::int32_t completion_event = -1;  // eventfd, written by the module on completion
  std::uint8_t reserved2[20] = {};
  std::uint8_t cdb[16] = {};
  std::uint8_t sense[kSenseAreaSize] = {};
};

// The module's entry points.
using GetAspi32SupportInfoProc = std::uint32_t (*)();
using SendAspi32CommandProc = std::uint32_t (*)(void* request);
inline constexpr char kGetSupportInfoName[] = "GetASPI32SupportInfo";
inline constexpr char kSendCommandName[] = "SendASPI32Command";

}  // namespace grelm::aspi
