// The state of one virtual drive, kept in locked driver memory: the open image's header and
// index, a one-block cache and the flags the request routine reports.
#pragma once

#include <cstdint>

#include "facts/image_format.h"
#include "ios/abi/ios.h"

namespace grelm98 {

inline constexpr std::uint32_t kCacheEmpty = 0xFFFFFFFF;

struct DriveRecord {
  std::uint32_t file_handle;  // 0 when the drive is empty
  std::uint8_t header[grelm::image::kHeaderSize];
  std::uint32_t block_index[grelm::image::kIndexEntries];
  std::uint32_t cached_first_sector;  // kCacheEmpty when the cache holds nothing
  std::uint8_t cache[grelm::image::kMaxBlockSize];
  std::uint8_t compressed[grelm::image::kMaxBlockSize];
  std::uint32_t medium_changed;
  std::uint32_t lock_count;
  Dcb* dcb;
  std::uint32_t cached_bytes;  // valid bytes in the cache: a last block may be partial
};

// The header's image type and table of contents as the request routine uses them.
std::uint16_t image_type_of(const DriveRecord& record);
const std::uint8_t* toc_of(const DriveRecord& record);

}  // namespace grelm98
