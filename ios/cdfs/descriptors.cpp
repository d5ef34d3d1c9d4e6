// Reading of the volume descriptor set, one sector at a time until the terminator.
#include "ios/cdfs/descriptors.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "ios/cdfs/iso_fields.h"

namespace grelm::cdfs {
namespace {

// Gathers the primary descriptor and a Joliet one from raw sectors and decides from them whether
// the disc can be mounted. read_descriptors() reuses one sector buffer, so tree_of() copies out
// the root record and volume identifier, which must outlast the next read. The first descriptor of
// each kind wins, in whatever order the two kinds come.
constexpr std::uint8_t kPrimaryType = 1;
constexpr std::uint8_t kSupplementaryType = 2;
constexpr std::uint8_t kTerminatorType = 255;
constexpr std::string_view kStandardId = "CD001";

constexpr std::size_t kVolumeIdOffset = 40;
constexpr std::size_t kVolumeBlocksOffset = 80;
constexpr std::size_t kEscapesOffset = 88;
constexpr std::size_t kEscapesSize = 32;
constexpr std::size_t kBlockSizeOffset = 128;
constexpr std::size_t kRootRecordOffset = 156;

// The three UCS-2 levels of Joliet.
constexpr std::array<std::string_view, 3> kJolietEscapes = {"%/@", "%/C", "%/E"};

using Sector = std::array<std::uint8_t, kSectorSize>;

bool has_standard_id(const Sector& sector) {
  return std::equal(kStandardId.begin(), kStandardId.end(), sector.begin() + 1);
}

bool is_joliet(const Sector& sector) {
  const auto field = std::span(sector).subspan(kEscapesOffset, kEscapesSize);
  return std::any_of(kJolietEscapes.begin(), kJolietEscapes.end(), [&](std::string_view escape) {
    // The sequence may stand anywhere in the 32-byte field, not only at its start.
    return std::search(field.begin(), field.end(), escape.begin(), escape.end()) != field.end();
  });
}

TreeDescriptor tree_of(const Sector& sector) {
  TreeDescriptor tree;
  std::copy_n(sector.begin() + kRootRecordOffset, kRootRecordSize, tree.root_record.begin());
  std::copy_n(sector.begin() + kVolumeIdOffset, kVolumeIdSize, tree.volume_id.begin());
  return tree;
}

bool valid_block_size(std::uint32_t size) { return size == 512 || size == 1024 || size == 2048; }

}  // namespace

DescriptorStatus read_descriptors(SectorSource& source, VolumeDescriptors& out) {
  const std::optional<std::uint32_t> sectors = source.sector_count();
  bool have_primary = false;
  Sector sector;
  for (std::uint32_t k = 0; k < kMaxDescriptors; ++k) {
    const std::uint32_t lba = kFirstDescriptorSector + k;
    // With a known size of 16 sectors or fewer nothing is read, and the missing primary descriptor
    // gives kNotCdFileSystem.
    if (sectors && lba >= *sectors) break;
    if (!source.read(lba, 1, sector.data())) return DescriptorStatus::kIoError;
    // A sector without the identifier ends the set as the terminator does, and what was found
    // before it still counts.
    if (!has_standard_id(sector) || sector[0] == kTerminatorType) break;
    if (sector[0] == kPrimaryType && !have_primary) {
      out.block_size = load_both16(sector, kBlockSizeOffset);
      out.volume_blocks = load_both32(sector, kVolumeBlocksOffset);
      out.primary = tree_of(sector);
      have_primary = true;
    } else if (sector[0] == kSupplementaryType && !out.joliet && is_joliet(sector)) {
      out.joliet = tree_of(sector);
    }
  }
  // Block addresses are multiplied by this size later on, so a disc that records an unsupported
  // one is refused here.
  if (!have_primary || !valid_block_size(out.block_size)) {
    return DescriptorStatus::kNotCdFileSystem;
  }
  return DescriptorStatus::kFound;
}

}  // namespace grelm::cdfs
