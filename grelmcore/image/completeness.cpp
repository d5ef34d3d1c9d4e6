// The completeness test of image files: the index against the announced size and the file's end.
#include "grelmcore/image/completeness.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "facts/byte_order.h"
#include "facts/raw_toc.h"
#include "grelmcore/image/block_reader.h"
#include "grelmcore/image/header_reading.h"

namespace grelm::image {
namespace {

// The primary volume descriptor of an ISO 9660 file system: sector 16, type 1, "CD001",
// version 1, the volume space size both-endian at byte 80.
constexpr std::size_t kVolumeDescriptorSector = 16;
constexpr std::uint8_t kPrimaryDescriptor[] = {1, 'C', 'D', '0', '0', '1', 1};
constexpr std::size_t kVolumeSpaceSize = 80;

struct Announcement {
  std::uint32_t sectors;
  const char* by;
};

// The volume space size of the file system whose first block is `first_block`, when it has a
// primary volume descriptor whose two copies of the size agree.
std::optional<std::uint32_t> volume_space_size(std::span<const std::uint8_t> first_block) {
  const std::size_t at = kVolumeDescriptorSector * kDataSectorSize;
  if (first_block.size() < at + kDataSectorSize) return std::nullopt;
  const std::uint8_t* descriptor = first_block.data() + at;
  if (std::memcmp(descriptor, kPrimaryDescriptor, sizeof(kPrimaryDescriptor)) != 0) {
    return std::nullopt;
  }
  const std::uint32_t little = load_le32(descriptor + kVolumeSpaceSize);
  if (little != load_be32(descriptor + kVolumeSpaceSize + 4)) return std::nullopt;
  return little;
}

bool has_toc(const ImageHeader& header) {
  return std::any_of(header.toc.begin(), header.toc.end(),
                     [](std::uint8_t byte) { return byte != 0; });
}

std::optional<Announcement> announcement_of(const ImageHeader& header, BlockReader& reader,
                                            std::uint32_t blocks) {
  if (has_toc(header)) {
    const auto lead_out = cd::lead_out_of_raw(header.toc);
    if (lead_out) return Announcement{*lead_out, "table of contents"};
    return std::nullopt;
  }
  if (blocks == 0 || header.image_type == static_cast<std::uint16_t>(ImageType::Audio)) {
    return std::nullopt;
  }
  const auto first = reader.load(0, block_size_of(header.image_type));
  const auto size = first ? volume_space_size(*first) : std::nullopt;
  if (size) return Announcement{*size, "file system"};
  return std::nullopt;
}

std::string sectors_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " sector" : " sectors");
}

}  // namespace

std::optional<std::string> incompleteness_of(const char* path) {
  const auto header = read_valid_header(path, VersionRule::Ignore);
  struct stat status {};
  BlockReader reader;
  if (!header || ::stat(path, &status) != 0 || !reader.open(path)) {
    return std::string("cannot be read as an image");
  }
  const auto file_size = static_cast<std::uint64_t>(status.st_size);
  const std::uint32_t blocks = reader.listed_blocks();
  const std::span<const std::uint32_t> index = reader.index();
  const auto listed_later = std::find_if(index.begin() + blocks, index.end(),
                                         [](std::uint32_t entry) { return entry != 0; });
  if (listed_later != index.end()) {
    return "lists block " + std::to_string(listed_later - index.begin()) +
           " after a missing block " + std::to_string(blocks);
  }

  const std::size_t sector_size = sector_size_of(header->image_type);
  const std::size_t block_size = block_size_of(header->image_type);
  std::uint64_t held = 0;
  std::uint64_t records_end = kFirstRecordOffset;
  if (blocks > 0) {
    const std::uint32_t last = blocks - 1;
    const auto stored = reader.stored_length(last);
    const auto bytes = reader.load(last, block_size);
    if (!stored || !bytes) return "cannot read its last block, " + std::to_string(last);
    const std::uint64_t data_at = std::uint64_t{reader.index_entry(last)} + kRecordLengthSize;
    records_end = data_at + (*stored == kRawBlockMark ? block_size : *stored);
    held = std::uint64_t{last} * kSectorsPerBlock + (bytes->size() + sector_size - 1) / sector_size;
  }
  if (records_end < file_size) {
    return "ends its blocks at byte " + std::to_string(records_end) + " of " +
           std::to_string(file_size) + " (its index was not written in full)";
  }
  const auto announced = announcement_of(*header, reader, blocks);
  if (announced && held < announced->sectors) {
    return "holds " + std::to_string(held) + " of the " + sectors_text(announced->sectors) +
           " its " + announced->by + " announces";
  }
  // Every image built from files holds at least one block.
  if (blocks == 0 && !has_toc(*header)) {
    return std::string("holds no blocks");
  }
  return std::nullopt;
}

}  // namespace grelm::image
