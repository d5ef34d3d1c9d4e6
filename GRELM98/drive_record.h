// The state of one virtual drive, kept in locked driver memory: the open image's header and
// index, the blocks decoded for its reads and the flags the request routine reports. A disc of
// another format shows a header of its image type and table of contents, and is read from its
// own files.
#pragma once

#include <cstdint>

#include "facts/image_format.h"
#include "ios/abi/ios.h"

namespace grelm98 {

class ServedDisc;

inline constexpr std::uint32_t kCacheEmpty = 0xFFFFFFFF;

// One block decoded for a read, kept for the next read of the drive that wants it. A read holds
// one while it is in progress; a drive has one for each read the supervisor may hand it at once.
struct DecodedBlock {
  std::uint32_t in_use;        // 1 while a read holds it; claimed and given back atomically
  std::uint32_t first_sector;  // kCacheEmpty when it holds nothing; read atomically by others
  std::uint32_t bytes;         // valid bytes: a last block may be partial
  std::uint8_t data[grelm::image::kMaxBlockSize];
  std::uint8_t compressed[grelm::image::kMaxBlockSize];
};

struct DriveRecord {
  std::uint32_t file_handle;  // 0 when the drive is empty
  ServedDisc* disc;           // owned; null unless the drive holds a disc of another format
  std::uint8_t header[grelm::image::kHeaderSize];
  std::uint32_t block_index[grelm::image::kIndexEntries];
  // Set by an insert or eject, taken atomically by the first request to report it: reads of the
  // drive may be in progress together.
  std::uint32_t medium_changed;
  std::uint32_t lock_count;
  Dcb* dcb;
  DecodedBlock blocks[IOS_MAX_OVERLAPPING_READS];
};

// The header's image type and table of contents as the request routine uses them.
std::uint16_t image_type_of(const DriveRecord& record);
const std::uint8_t* toc_of(const DriveRecord& record);
// Forgets every decoded block; only while no read of the drive is in progress.
void empty_blocks(DriveRecord& record);

}  // namespace grelm98
