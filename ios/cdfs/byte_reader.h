// Byte-addressed reads from a sector source within the volume's bounds. A contiguous byte range
// is asked of the source as a whole, however many sectors it spans.
#pragma once

#include <cstdint>
#include <span>

#include "ios/cdfs/sector_source.h"

namespace grelm::cdfs {

enum class ReadStatus { kOk, kOutOfRange, kIoError };

class ByteReader {
 public:
  ByteReader(SectorSource& source, std::uint64_t volume_bytes)
      : source_(source), volume_bytes_(volume_bytes) {}

  // Fills `out` with the bytes from `position` on; the whole range must lie inside the volume.
  ReadStatus read(std::uint64_t position, std::span<std::uint8_t> out) const;

  std::uint64_t volume_bytes() const { return volume_bytes_; }

 private:
  SectorSource& source_;
  std::uint64_t volume_bytes_;
};

}  // namespace grelm::cdfs
