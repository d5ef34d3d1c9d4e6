// The volume descriptor set from sector 16 on: the primary descriptor, a Joliet supplementary
// descriptor when one is present, and the terminator. Other descriptors are passed over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ios/cdfs/sector_source.h"

namespace grelm::cdfs {

inline constexpr std::uint32_t kFirstDescriptorSector = 16;
// A longer set is taken for garbage rather than read on.
inline constexpr std::uint32_t kMaxDescriptors = 64;
inline constexpr std::size_t kRootRecordSize = 34;
inline constexpr std::size_t kVolumeIdSize = 32;

// What one descriptor says about the directory tree it roots.
struct TreeDescriptor {
  std::array<std::uint8_t, kRootRecordSize> root_record{};
  std::array<std::uint8_t, kVolumeIdSize> volume_id{};
};

struct VolumeDescriptors {
  std::uint32_t block_size = 0;     // 512, 1,024 or 2,048 bytes
  std::uint32_t volume_blocks = 0;  // as recorded; may not match the medium
  TreeDescriptor primary;
  std::optional<TreeDescriptor> joliet;
};

enum class DescriptorStatus { kFound, kNotCdFileSystem, kIoError };

DescriptorStatus read_descriptors(SectorSource& source, VolumeDescriptors& out);

}  // namespace grelm::cdfs
