// The CDBs the layer sends, byte for byte: INQUIRY of 100 bytes, READ TOC format 0 with LBA
// addresses into 804 bytes, READ TOC format 5 (CD-Text) into room for every pack a disc can
// hold, READ CD of user data or of whole sectors.
#pragma once

#include <array>
#include <cstdint>

#include "facts/cd_text.h"

namespace grelm::cd {

inline constexpr std::uint32_t kInquiryLength = 100;
inline constexpr std::uint32_t kRawTocLength = 804;
inline constexpr std::uint32_t kCdTextLength = cdtext::kMaxAnswerSize;  // 36,868

using Cdb6 = std::array<std::uint8_t, 6>;
using Cdb10 = std::array<std::uint8_t, 10>;
using Cdb12 = std::array<std::uint8_t, 12>;

Cdb6 inquiry_cdb();
Cdb10 read_toc_cdb();
Cdb10 read_cd_text_cdb();
// What READ CD gives of each frame: its user data (an audio frame whole, a data sector's 2,048
// bytes), or the whole sector with sync, header and error codes (2,352 bytes of any frame).
enum class ReadCdFields { UserData, WholeSector, UserDataWithC2 };

// Bytes a READ CD of these fields gives for one audio frame: 2,352, and 294 more with the C2
// error pointers.
std::uint32_t audio_frame_bytes(ReadCdFields fields);

// Bits 23 to 0 of the start frame in bytes 3 to 5, the low 8 bits of the count in byte 8, the
// fields in byte 9.
Cdb12 read_cd_cdb(std::uint32_t start_frame, std::uint32_t frame_count,
                  ReadCdFields fields = ReadCdFields::UserData);

}  // namespace grelm::cd
