// The control requests of the two drivers and the layouts of their buffers: "\\.\GRELM98" of
// Windows 9x (requests 101 to 104) and "\\.\GRELMCD" of Windows NT (0x22008 to 0x22014,
// CTL_CODE of device type 2, METHOD_BUFFERED, FILE_ANY_ACCESS). Drive letters travel as 32-bit
// values holding the letter's ASCII code; integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "facts/control_codes.h"
#include "grelmcore/drives/virtual_drive_driver.h"
#include "platform/device_protocol.h"
#include "platform/drive_letter.h"

namespace grelm::drives {

inline constexpr std::string_view kWin9xDeviceName = "\\\\.\\GRELM98";
inline constexpr std::string_view kNtDeviceName = "\\\\.\\GRELMCD";

using LetterBuffer = std::array<std::uint8_t, kLetterBufferSize>;
using IdentifyBuffer = std::array<std::uint8_t, kIdentifyBufferSize>;
using QueryBuffer = std::array<std::uint8_t, kQueryBufferSize>;
using NtIsVirtualBuffer = std::array<std::uint8_t, kNtIsVirtualBufferSize>;
using NtInsertBuffer = std::array<std::uint8_t, kNtInsertBufferSize>;

// Each buffer is zero but for the letter at offset 0.
LetterBuffer letter_buffer(platform::DriveLetter letter);
IdentifyBuffer identify_buffer(platform::DriveLetter letter);
QueryBuffer query_buffer(platform::DriveLetter letter);
NtIsVirtualBuffer nt_is_virtual_buffer(platform::DriveLetter letter);

// The letter, then from offset 4 the path in UTF-16 and zeros after it. Nothing when the path is
// not UTF-8 or takes more than 255 code units: a replaced or cut path would name another file.
std::optional<NtInsertBuffer> nt_insert_buffer(platform::DriveLetter letter, std::string_view path);

// An insert request's answer: the driver's result says whether the drive took the image.
InsertAnswer insert_answer(const std::optional<platform::DeviceAnswer>& answer);

bool identifies_virtual_drive(const IdentifyBuffer& answer);
bool nt_answers_virtual(const NtIsVirtualBuffer& answer);
std::uint16_t queried_image_type(const QueryBuffer& answer);

}  // namespace grelm::drives
