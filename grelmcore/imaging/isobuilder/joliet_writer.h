// The sectors of one directory of the Joliet tree: records with UCS-2 names over the same file
// data, where a moved directory stands in the place it was found.
#pragma once

#include <cstdint>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

std::vector<std::uint8_t> joliet_directory_sectors(const IsoDirectory& directory);

}  // namespace grelm::iso
