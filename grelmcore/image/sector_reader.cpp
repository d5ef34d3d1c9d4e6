// Raw sector reading of audio images, and its exported functions.
#include "grelmcore/image/sector_reader.h"

#include <algorithm>
#include <cstring>

#include "facts/image_format.h"
#include "grelmcore/grelmcore.h"

namespace grelm::image {

SectorReader& SectorReader::process_reader() {
  static SectorReader reader;
  return reader;
}

bool SectorReader::open(const char* path) {
  if (is_open() || !blocks_.open(path)) return false;
  cached_block_.reset();
  cached_bytes_ = {};
  block_loads_ = 0;
  return true;
}

void SectorReader::close() {
  blocks_.close();
  cached_block_.reset();
  cached_bytes_ = {};
}

void SectorReader::load_block_of(std::uint64_t sector) {
  const std::uint64_t block = sector >> kBlockShift;
  cached_block_ = block;
  ++block_loads_;
  const auto bytes = block < kIndexEntries
                         ? blocks_.load(static_cast<std::uint32_t>(block), kAudioBlockSize)
                         : std::nullopt;
  cached_bytes_ = bytes.value_or(std::span<const std::uint8_t>{});
}

std::uint32_t SectorReader::read(std::uint8_t* out, std::uint32_t first, std::uint32_t count) {
  if (!is_open()) return 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t sector = std::uint64_t{first} + i;
    if (cached_block_ != (sector >> kBlockShift)) load_block_of(sector);

    // A partial last block or an unreadable one leaves the rest of the sector zero.
    std::uint8_t* target = out + std::size_t{i} * kAudioSectorSize;
    const std::size_t at = (sector % kSectorsPerBlock) * kAudioSectorSize;
    const std::size_t available =
        at < cached_bytes_.size() ? std::min(kAudioSectorSize, cached_bytes_.size() - at) : 0;
    if (available > 0) std::memcpy(target, cached_bytes_.data() + at, available);
    std::memset(target + available, 0, kAudioSectorSize - available);
  }
  return static_cast<std::uint32_t>(std::size_t{count} * kAudioSectorSize);
}

}  // namespace grelm::image

using grelm::image::SectorReader;

int32_t gm_open_file(const char* path) { return SectorReader::process_reader().open(path); }

uint32_t gm_read_file(void* buffer, uint32_t first, uint32_t count) {
  return SectorReader::process_reader().read(static_cast<std::uint8_t*>(buffer), first, count);
}

void gm_close_file(void) { SectorReader::process_reader().close(); }
