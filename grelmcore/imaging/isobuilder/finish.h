// Finishing the scanned tree: every directory gets its "." and "..", unique identifiers, record
// lengths, its ISO 9660 and Joliet order and the sizes the layout needs.
#pragma once

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

// False (with the tree's reason) when a name cannot be made unique, a record would exceed 255
// bytes or two identifiers stay equal.
bool finish_directory(IsoTree& tree, IsoDirectory& directory);

// Joliet names, record lengths, order and size of a directory that Joliet shows; false when two
// of its Joliet names are equal.
bool finish_joliet(IsoTree& tree, IsoDirectory& directory);

// Both steps for every directory, depth first, and the path table sizes.
bool finish_tree(IsoTree& tree);

}  // namespace grelm::iso
