// CDB construction.
#include "grelmcore/cdaccess/command_blocks.h"

#include "cdrom/scsi_commands.h"
#include "facts/cd_sector.h"

namespace grelm::cd {
namespace {

std::uint8_t read_cd_byte_9(ReadCdFields fields) {
  switch (fields) {
    case ReadCdFields::WholeSector:
      return platform::scsi::kReadCdWholeSector;
    case ReadCdFields::UserDataWithC2:
      return platform::scsi::kReadCdUserDataC2;
    case ReadCdFields::UserData:
      break;
  }
  return platform::scsi::kReadCdUserData;
}

}  // namespace

Cdb6 inquiry_cdb() {
  return {platform::scsi::opcode::kInquiry, 0x00, 0x00, 0x00, kInquiryLength, 0x00};
}

Cdb10 read_toc_cdb() {
  return {platform::scsi::opcode::kReadToc,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          0x00,
          kRawTocLength >> 8,
          kRawTocLength & 0xFF,
          0x00};
}

Cdb10 read_cd_text_cdb() {
  return {platform::scsi::opcode::kReadToc,
          0x00,
          platform::scsi::kReadTocCdText,
          0x00,
          0x00,
          0x00,
          0x00,
          static_cast<std::uint8_t>(kCdTextLength >> 8),
          static_cast<std::uint8_t>(kCdTextLength & 0xFF),
          0x00};
}

std::uint32_t audio_frame_bytes(ReadCdFields fields) {
  return fields == ReadCdFields::UserDataWithC2 ? kRawSectorSize + kC2PointersSize : kRawSectorSize;
}

Cdb12 read_cd_cdb(std::uint32_t start_frame, std::uint32_t frame_count, ReadCdFields fields) {
  return {platform::scsi::opcode::kReadCd,
          0x00,
          0x00,
          static_cast<std::uint8_t>(start_frame >> 16),
          static_cast<std::uint8_t>(start_frame >> 8),
          static_cast<std::uint8_t>(start_frame),
          0x00,
          0x00,
          static_cast<std::uint8_t>(frame_count),
          read_cd_byte_9(fields),
          0x00,
          0x00};
}

}  // namespace grelm::cd
