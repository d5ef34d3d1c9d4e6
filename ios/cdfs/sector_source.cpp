// Byte ranges read as whole runs of sectors.
#include "ios/cdfs/sector_source.h"

#include <algorithm>
#include <memory>

namespace grelm::cdfs {

bool SectorSource::read_bytes(std::uint64_t position, std::span<std::uint8_t> out) {
  if (out.empty()) return true;
  const std::uint64_t first = position / kSectorSize;
  const std::uint64_t last = (position + out.size() - 1) / kSectorSize;
  const auto lba = static_cast<std::uint32_t>(first);
  const auto count = static_cast<std::uint32_t>(last - first + 1);
  const std::uint64_t skip = position % kSectorSize;
  // Aligned ranges go straight into the caller's buffer; others through one scratch run.
  if (skip == 0 && out.size() % kSectorSize == 0) return read(lba, count, out.data());
  const auto run = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{count} * kSectorSize);
  if (!read(lba, count, run.get())) return false;
  std::copy_n(run.get() + skip, out.size(), out.begin());
  return true;
}

}  // namespace grelm::cdfs
