// Opening an image for a walk over its blocks.
#include "tools/grelm/image_blocks.h"

#include "grelmcore/image/header_reading.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/files.h"

namespace grelm::cli {

std::optional<ImageBlocks> ImageBlocks::open(const char* path) {
  if (!check_readable(path)) return std::nullopt;
  const auto header = image::read_valid_header(path, image::VersionRule::Ignore);
  if (!header) {
    print_not_image(path);
    return std::nullopt;
  }
  ImageBlocks blocks;
  if (!blocks.reader_.open(path)) {
    print_error("cannot read the index of %s", path);
    return std::nullopt;
  }
  blocks.header_ = *header;
  blocks.block_size_ = image::block_size_of(header->image_type);
  while (blocks.count_ < image::kIndexEntries && blocks.reader_.index_entry(blocks.count_) != 0) {
    ++blocks.count_;
  }
  return blocks;
}

std::optional<std::span<const std::uint8_t>> ImageBlocks::load(std::uint32_t k) {
  return reader_.load(k, block_size_);
}

}  // namespace grelm::cli
