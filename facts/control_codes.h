// The codes and buffer sizes of the drivers' control requests, shared by the library that sends
// them, the port driver that answers "\\.\GRELM98" and the host that answers "\\.\GRELMCD".
// Header only, so the driver takes them without linking anything of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace grelm::drives {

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
inline constexpr std::size_t kIdentifyBufferSize = 40;
inline constexpr std::size_t kQueryBufferSize = 810;
inline constexpr std::size_t kQueryTocOffset = 6;
inline constexpr std::size_t kSectorRequestSize = 12;  // letter, first sector, count
inline constexpr std::size_t kNtIsVirtualBufferSize = 12;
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
