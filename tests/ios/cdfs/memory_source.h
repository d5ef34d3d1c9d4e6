// A sector source over an image in memory that counts the reads it answers and can be told to
// fail, as a drive with a bad medium would.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ios/cdfs/sector_source.h"

namespace grelm::cdfs::testing {

class MemorySource : public SectorSource {
 public:
  // The image is padded to whole sectors. A source that does not know its size still fails reads
  // past the end.
  explicit MemorySource(std::vector<std::uint8_t> image, bool knows_size = true)
      : image_(std::move(image)), knows_size_(knows_size) {
    image_.resize((image_.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
  }

  bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    reads_.fetch_add(1);
    sectors_read_.fetch_add(count);
    const std::uint64_t end = std::uint64_t{lba} + count;
    if (end > sectors() || end > failing_from_.load()) return false;
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{lba} * kSectorSize),
                std::size_t{count} * kSectorSize, out);
    return true;
  }

  std::optional<std::uint32_t> sector_count() const override {
    if (!knows_size_) return std::nullopt;
    return sectors();
  }

  // Reads reaching `lba` or past it fail from now on.
  void fail_from(std::uint32_t lba) { failing_from_.store(lba); }
  void heal() { failing_from_.store(std::numeric_limits<std::uint32_t>::max()); }

  std::uint64_t reads() const { return reads_.load(); }
  std::uint64_t sectors_read() const { return sectors_read_.load(); }

 private:
  std::uint32_t sectors() const { return static_cast<std::uint32_t>(image_.size() / kSectorSize); }

  std::vector<std::uint8_t> image_;
  bool knows_size_;
  std::atomic<std::uint32_t> failing_from_ = std::numeric_limits<std::uint32_t>::max();
  std::atomic<std::uint64_t> reads_ = 0;
  std::atomic<std::uint64_t> sectors_read_ = 0;
};

}  // namespace grelm::cdfs::testing
