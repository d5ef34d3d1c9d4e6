// The sectors of one directory of the ISO 9660 tree: its records with the Rock Ridge bytes that
// stand in them, then its continuation area with the pieces that the CE entries lead to.
#pragma once

#include <cstdint>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

// Also writes the place of every continuation piece into its CE entry.
std::vector<std::uint8_t> directory_sectors(IsoDirectory& directory);

}  // namespace grelm::iso
