// The blocks of an image file in index order, for the commands that walk all of them: the index
// ends at its first zero entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "facts/image_format.h"
#include "grelmcore/image/block_reader.h"

namespace grelm::cli {

class ImageBlocks {
 public:
  // The blocks of `path` when it is a readable image with a valid header; prints why not.
  static std::optional<ImageBlocks> open(const char* path);

  const image::ImageHeader& header() const { return header_; }
  std::uint32_t count() const { return count_; }
  // Block `k`'s raw bytes, or nothing when the block cannot be read.
  std::optional<std::span<const std::uint8_t>> load(std::uint32_t k);

 private:
  ImageBlocks() = default;

  image::ImageHeader header_;
  image::BlockReader reader_;
  std::size_t block_size_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace grelm::cli
