// Reading image files in the driver: open and check an image, load blocks into the drive's
// decoded blocks and serve 2,048-byte data sectors and 2,352-byte raw sectors from them; or
// serve a disc of another format from its files in place. Reads of
// one drive may be in progress at once, each with a decoded block of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "GRELM98/drive_record.h"
#include "ios/abi/vmm.h"

namespace grelm98 {

class ImageAccess {
 public:
  explicit ImageAccess(const VxdServices& services) : services_(services) {}

  // Opens and checks the image, or the disc of another format; true when it is in the drive,
  // which is otherwise left empty.
  bool open_image(DriveRecord& record, const char* path);
  // Empties the drive, forgets its decoded blocks and marks its medium changed.
  void close_image(DriveRecord& record);
  // `count` when every sector was delivered (2,048 bytes each), else 0.
  std::uint32_t read_data_sectors(DriveRecord& record, std::uint32_t first, std::uint32_t count,
                                  std::uint8_t* buffer);
  // 2,352 after copying the sector, 0 when its block cannot be read.
  std::uint32_t read_raw_sector(DriveRecord& record, std::uint32_t sector, std::uint8_t* buffer);

  // Blocks loaded since the driver started, for the tests' view of the cache.
  std::uint32_t block_loads() const { return block_loads_; }

 private:
  void close_file(std::uint32_t handle);
  // The disc of the file open as `handle`, which it takes, into the drive; false leaves it empty.
  bool open_disc(DriveRecord& record, std::uint32_t handle, const char* path);
  // Decodes the block holding `sector` into `out`, as many bytes as it holds; nothing when it
  // cannot be read. `scratch` lends its compression buffer.
  std::optional<std::size_t> decode(const DriveRecord& record, DecodedBlock& scratch,
                                    std::uint32_t sector, std::span<std::uint8_t> out);
  // Loads the block holding `sector` for blocks of `block_size` bytes into `into`; false leaves
  // it empty.
  bool load_block(const DriveRecord& record, DecodedBlock& into, std::uint32_t sector,
                  std::uint32_t block_size);
  std::uint32_t read_sectors(DriveRecord& record, std::uint32_t first, std::uint32_t count,
                             std::uint32_t sector_size, std::uint8_t* buffer);

  const VxdServices& services_;
  std::atomic<std::uint32_t> block_loads_ = 0;
};

}  // namespace grelm98
