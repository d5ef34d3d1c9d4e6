// The library's one reader of raw 2,352-byte sectors from an audio image (the music player's
// source). It caches the last decoded block, so sequential reads decode every block once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "grelmcore/image/block_reader.h"

namespace grelm::image {

class SectorReader {
 public:
  // The reader that gm_open_file, gm_read_file and gm_close_file work on.
  static SectorReader& process_reader();

  // False when an image is already open or the file cannot be opened.
  bool open(const char* path);
  // Copies `count` sectors from `first` on; sectors that cannot be read are delivered as zero
  // bytes. The number of bytes delivered, 0 when no image is open.
  std::uint32_t read(std::uint8_t* out, std::uint32_t first, std::uint32_t count);
  void close();
  bool is_open() const { return blocks_.is_open(); }

  // Blocks decoded since the image was opened.
  std::uint32_t block_loads() const { return block_loads_; }

 private:
  void load_block_of(std::uint64_t sector);

  BlockReader blocks_;
  std::optional<std::uint64_t> cached_block_;
  std::span<const std::uint8_t> cached_bytes_;  // empty when the block is unreadable
  std::uint32_t block_loads_ = 0;
};

}  // namespace grelm::image
