// Feeds hostile sector images to the host's CD file system reader: mounts them, walks the whole
// tree within a bound, looks every entry up again and reads files and link targets, at the start,
// near the end and past it. The first input byte chooses whether the source knows its size and
// whether sectors past the input read as zeros or fail; the rest is the image from sector 16 on,
// so the descriptors are where the fuzzer finds them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ios/cdfs/cd_volume.h"

namespace {

using grelm::cdfs::kSectorSize;

constexpr std::uint32_t kSystemSectors = 16;
constexpr std::size_t kMaxNodes = 512;
constexpr std::size_t kReadSize = 64 * 1024;

class FuzzSource : public grelm::cdfs::SectorSource {
 public:
  FuzzSource(std::span<const std::uint8_t> bytes, bool knows_size, bool zeros_past_end)
      : bytes_(bytes),
        sectors_(kSystemSectors +
                 static_cast<std::uint32_t>((bytes.size() + kSectorSize - 1) / kSectorSize)),
        knows_size_(knows_size),
        zeros_past_end_(zeros_past_end) {}

  bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    const std::uint64_t end = std::uint64_t{lba} + count;
    if (end > sectors_ && !zeros_past_end_) return false;
    std::memset(out, 0, std::size_t{count} * kSectorSize);
    const std::uint64_t first = std::max<std::uint64_t>(lba, kSystemSectors);
    for (std::uint64_t sector = first; sector < std::min<std::uint64_t>(end, sectors_); ++sector) {
      const std::uint64_t from = (sector - kSystemSectors) * kSectorSize;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSectorSize, bytes_.size() - from));
      std::memcpy(out + (sector - lba) * kSectorSize, bytes_.data() + from, n);
    }
    return true;
  }

  std::optional<std::uint32_t> sector_count() const override {
    if (!knows_size_) return std::nullopt;
    return sectors_;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint32_t sectors_;
  bool knows_size_;
  bool zeros_past_end_;
};

void read_file(const grelm::cdfs::CdVolume& volume, const grelm::cdfs::Attributes& file,
               std::vector<std::uint8_t>& buffer) {
  std::size_t done = 0;
  volume.read(file.id, 0, buffer, done);
  if (file.size > 100) volume.read(file.id, file.size - 100, buffer, done);
  volume.read(file.id, file.size, std::span(buffer).first(1), done);
  volume.read(file.id, ~std::uint64_t{0} - 10, buffer, done);
}

void walk(const grelm::cdfs::CdVolume& volume) {
  using namespace grelm::cdfs;
  std::vector<std::uint8_t> buffer(kReadSize);
  std::vector<NodeId> pending = {kRootNode};
  std::size_t visited = 0;
  while (!pending.empty() && visited < kMaxNodes) {
    const NodeId directory = pending.back();
    pending.pop_back();
    Listing listing;
    if (volume.list(directory, listing) != Status::kOk) continue;
    NodeId parent = 0;
    volume.parent(directory, parent);
    for (const Entry& entry : *listing) {
      if (++visited > kMaxNodes) break;
      Attributes again;
      volume.lookup(directory, entry.name, again);
      volume.attributes(entry.attributes.id, again);
      switch (entry.attributes.type) {
        case NodeType::kDirectory:
          pending.push_back(entry.attributes.id);
          break;
        case NodeType::kSymlink: {
          std::string target;
          volume.read_link(entry.attributes.id, target);
          break;
        }
        case NodeType::kFile:
          read_file(volume, entry.attributes, buffer);
          break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  FuzzSource source({data + 1, size - 1}, (flags & 1) != 0, (flags & 2) != 0);
  const grelm::cdfs::MountResult mounted = grelm::cdfs::CdVolume::mount(source);
  if (!mounted.volume) return 0;
  walk(*mounted.volume);
  grelm::cdfs::Attributes found;
  mounted.volume->lookup_path("/a/b/c", found);
  return 0;
}
