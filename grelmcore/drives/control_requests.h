// The library's side of the two drivers' control requests (requests 101 to 104 of
// "\\.\GRELM98" of Windows 9x, 0x22008 to 0x22014 of "\\.\GRELMCD" of Windows NT): their
// buffers, made and read field by field with the layouts of facts/control_codes.h.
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
