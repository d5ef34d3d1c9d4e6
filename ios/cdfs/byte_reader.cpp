// Byte-addressed reads over whole runs of sectors.
#include "ios/cdfs/byte_reader.h"

#include <algorithm>
#include <vector>

namespace grelm::cdfs {

ReadStatus ByteReader::read(std::uint64_t position, std::span<std::uint8_t> out) const {
  if (out.empty()) return ReadStatus::kOk;
  if (position > volume_bytes_ || out.size() > volume_bytes_ - position) {
    return ReadStatus::kOutOfRange;
  }
  const std::uint64_t first = position / kSectorSize;
  const std::uint64_t last = (position + out.size() - 1) / kSectorSize;
  const auto lba = static_cast<std::uint32_t>(first);
  const auto count = static_cast<std::uint32_t>(last - first + 1);
  const std::uint64_t skip = position % kSectorSize;
  // Aligned ranges go straight into the caller's buffer; others through one scratch run.
  if (skip == 0 && out.size() % kSectorSize == 0) {
    return source_.read(lba, count, out.data()) ? ReadStatus::kOk : ReadStatus::kIoError;
  }
  std::vector<std::uint8_t> run(std::size_t{count} * kSectorSize);
  if (!source_.read(lba, count, run.data())) return ReadStatus::kIoError;
  std::copy_n(run.begin() + static_cast<std::ptrdiff_t>(skip), out.size(), out.begin());
  return ReadStatus::kOk;
}

}  // namespace grelm::cdfs
