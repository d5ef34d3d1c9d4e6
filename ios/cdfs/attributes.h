// What the reader tells the host about a file, a directory or a symbolic link: the numbers a
// FUSE reply carries, apart from the owner, which the host chooses.
#pragma once

#include <cstdint>
#include <string>

#include "ios/cdfs/iso_time.h"

namespace grelm::cdfs {

// Stable for as long as a volume stays mounted. The root is 1, as FUSE numbers its root.
using NodeId = std::uint64_t;
inline constexpr NodeId kRootNode = 1;

enum class NodeType { kFile, kDirectory, kSymlink };

struct Attributes {
  NodeId id = 0;
  NodeType type = NodeType::kFile;
  std::uint64_t size = 0;   // bytes of data; a link's target length; a directory's records
  std::uint32_t mode = 0;   // file type and permission bits, as in st_mode
  std::uint32_t links = 1;  // 1 for a directory whose count is not recorded
  Timestamp modified;
  Timestamp accessed;
  Timestamp changed;  // attribute change
};

struct Entry {
  std::string name;
  Attributes attributes;
};

}  // namespace grelm::cdfs
