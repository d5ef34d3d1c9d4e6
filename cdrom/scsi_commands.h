// The SCSI/MMC command facts that the CD-ROM drives of the played machine, real and emulated,
// share: operation codes, the READ TOC formats, the READ CD field selections, status and sense
// keys, and whether a command's data came whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace grelm::platform::scsi {

namespace opcode {
inline constexpr std::uint8_t kTestUnitReady = 0x00;
inline constexpr std::uint8_t kInquiry = 0x12;
inline constexpr std::uint8_t kReadToc = 0x43;
inline constexpr std::uint8_t kReadCd = 0xBE;
}  // namespace opcode

// READ TOC byte 2: the format of the answer (0 the table of contents, 5 CD-Text).
inline constexpr std::uint8_t kReadTocFormatMask = 0x0F;
inline constexpr std::uint8_t kReadTocTracks = 0x00;
inline constexpr std::uint8_t kReadTocCdText = 0x05;

// READ CD byte 9: user data only, which for an audio sector is the whole frame; or sync, header,
// user data and EDC/ECC, the whole frame of every sector; or user data followed by the C2 error
// pointers, one bit a byte (set: the drive could not correct that byte).
inline constexpr std::uint8_t kReadCdUserData = 0x10;
inline constexpr std::uint8_t kReadCdWholeSector = 0xF8;
inline constexpr std::uint8_t kReadCdUserDataC2 = 0x12;

inline constexpr std::uint8_t kStatusGood = 0x00;
inline constexpr std::uint8_t kStatusCheckCondition = 0x02;

namespace sense_key {
inline constexpr std::uint8_t kNotReady = 0x02;
inline constexpr std::uint8_t kMediumError = 0x03;
inline constexpr std::uint8_t kIllegalRequest = 0x05;
inline constexpr std::uint8_t kUnitAttention = 0x06;
}  // namespace sense_key

// The sense key of fixed (0x70, 0x71) or descriptor (0x72, 0x73) sense data; 0 when too short.
std::uint8_t sense_key_of(std::span<const std::uint8_t> sense);

// Whether `transferred` bytes are all a command's answer holds: INQUIRY and READ TOC as their
// answers announce (or the allocation length, when shorter), READ CD of user data a whole
// sector (2,048 or 2,352 bytes) for every frame asked, READ CD of whole sectors 2,352 bytes for
// every frame. Other commands are taken as they come.
bool transfer_complete(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> data,
                       std::size_t transferred);

}  // namespace grelm::platform::scsi
