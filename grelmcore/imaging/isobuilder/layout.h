// The layout of the file system in 2,048-byte sectors: system area, volume descriptors, version
// sector, both pairs of path tables, the directories with their continuation areas, the Joliet
// directories, the ER record and the file data. It gives every directory and file its extent,
// numbers the path tables and fills in what Rock Ridge could only know now.
#pragma once

#include <cstdint>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

inline constexpr std::uint32_t kSystemAreaSectors = 16;
inline constexpr std::uint32_t kFirstPathTableSector = 20;

struct Layout {
  std::uint32_t path_table_sectors = 0;  // of one table, an even number
  std::uint32_t joliet_path_table_sectors = 0;
  std::uint32_t l_table = 0;
  std::uint32_t m_table = 0;
  std::uint32_t joliet_l_table = 0;
  std::uint32_t joliet_m_table = 0;
  std::uint32_t extension_record = 0;
  std::uint32_t total_sectors = 0;
  std::vector<IsoDirectory*> directories;         // depth first
  std::vector<IsoDirectory*> joliet_directories;  // depth first through the tree Joliet shows
  std::vector<IsoDirectory*> path_table;          // path table order: the root is number 1
  std::vector<IsoDirectory*> joliet_path_table;
  std::vector<const IsoEntry*> files;  // files with data, in extent order
};

// False (with the tree's reason) when the file system would exceed the 2,097,152 sectors an
// image can hold.
bool lay_out(IsoTree& tree, Layout& layout);

}  // namespace grelm::iso
