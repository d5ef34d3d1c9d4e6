// The devices, codes and buffer layouts of the drivers' control requests, shared by the library
// that sends them, the port driver that answers "\\.\GRELM98" and the host that answers
// "\\.\GRELMCD". Every buffer that names a drive starts with its letter's ASCII code as a
// 32-bit value; integers are little-endian. Header only, so the driver takes them without linking
// anything of the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "facts/byte_order.h"
#include "facts/image_format.h"

namespace grelm::drives {

inline constexpr std::string_view kWin9xDeviceName = "\\\\.\\GRELM98";
inline constexpr std::string_view kNtDeviceName = "\\\\.\\GRELMCD";

// "\\.\GRELM98" of Windows 9x.
inline constexpr std::uint32_t kRequestOpenCheck = 0;
inline constexpr std::uint32_t kRequestVersion = 100;
inline constexpr std::uint32_t kRequestInsert = 101;
inline constexpr std::uint32_t kRequestEject = 102;
inline constexpr std::uint32_t kRequestQuery = 103;
inline constexpr std::uint32_t kRequestIdentify = 104;
inline constexpr std::uint32_t kRequestReadSector = 105;
inline constexpr std::uint32_t kRequestReadRaw = 106;

// "\\.\GRELMCD" of Windows NT: CTL_CODE of device type 2, METHOD_BUFFERED, FILE_ANY_ACCESS.
inline constexpr std::uint32_t kNtRequestInsert = 0x22008;
inline constexpr std::uint32_t kNtRequestEject = 0x2200C;
inline constexpr std::uint32_t kNtRequestIsVirtual = 0x22010;
inline constexpr std::uint32_t kNtRequestQuery = 0x22014;

inline constexpr std::size_t kLetterBufferSize = 4;

// Identify (104): the drive's inquiry texts and SCSI address.
inline constexpr std::size_t kIdentifyBufferSize = 40;
inline constexpr std::size_t kIdentifyVendorOffset = 4;     // 8 bytes
inline constexpr std::size_t kIdentifyProductOffset = 12;   // 16 bytes
inline constexpr std::size_t kIdentifyRevisionOffset = 28;  // 4 bytes
inline constexpr std::size_t kIdentifyAdapterOffset = 32;
inline constexpr std::size_t kIdentifyLunOffset = 33;
inline constexpr std::size_t kIdentifyTargetOffset = 34;

// Query (103): the image type, then the image's raw table of contents.
inline constexpr std::size_t kQueryBufferSize = 810;
inline constexpr std::size_t kQueryImageTypeOffset = 4;  // 16 bits
inline constexpr std::size_t kQueryTocOffset = 6;

// The sector reads (105, 106): letter, first sector and count as input. Request 105 delivers one
// 2,048-byte sector, request 106 2,352 bytes for each raw sector; the bytes returned say how many
// were delivered.
inline constexpr std::size_t kSectorRequestSize = 12;
inline constexpr std::size_t kReadSectorBytes = image::kDataSectorSize;
inline constexpr std::size_t kReadRawSectorBytes = image::kAudioSectorSize;

struct SectorRequest {
  std::uint32_t letter;  // as the request carries it: the letter's code in the low byte
  std::uint32_t first;
  std::uint32_t count;
};

inline std::array<std::uint8_t, kSectorRequestSize> encode_sector_request(
    const SectorRequest& request) {
  std::array<std::uint8_t, kSectorRequestSize> bytes{};
  store_le32(&bytes[0], request.letter);
  store_le32(&bytes[4], request.first);
  store_le32(&bytes[8], request.count);
  return bytes;
}

inline SectorRequest decode_sector_request(
    std::span<const std::uint8_t, kSectorRequestSize> bytes) {
  return {load_le32(&bytes[0]), load_le32(&bytes[4]), load_le32(&bytes[8])};
}

// The NT requests: is-virtual answers a 32-bit flag after the letter; insert carries the image's
// path in UTF-16 after it.
inline constexpr std::size_t kNtIsVirtualBufferSize = 12;
inline constexpr std::size_t kNtIsVirtualOffset = 4;
inline constexpr std::size_t kNtInsertBufferSize = 514;
inline constexpr std::size_t kNtInsertPathOffset = 4;
inline constexpr std::size_t kNtInsertPathUnits = 255;

// What the 9x driver's control procedure answers: 0 when the request did what it asks; the error
// value for a code outside the protocol; and for an insert that left the drive empty (a letter
// not of the driver's drives, an image it cannot open or whose header it refuses).
inline constexpr std::uint32_t kAnswerDone = 0;
inline constexpr std::uint32_t kAnswerUnknownRequest = 1;
inline constexpr std::uint32_t kAnswerImageRefused = 13;

// The image type a query answers for an empty drive.
inline constexpr std::uint16_t kEmptyDriveImageType = 0xFFFF;
// The vendor text of the 9x driver's own drives, at offset 4 of the identify answer.
inline constexpr std::string_view kVirtualDriveVendor = "Tessal  ";

}  // namespace grelm::drives
