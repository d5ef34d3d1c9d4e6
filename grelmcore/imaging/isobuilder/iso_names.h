// ISO 9660 identifiers: the mapping of a name on disk to its identifier and priority, new names
// that make the identifiers of one directory unique, and the ISO 9660 order of a directory.
//
// Identifiers keep lower case, blanks and every other character; they hold up to 31 characters
// and may have several dots. A file's identifier always has a dot and the version ";1".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

struct IsoName {
  std::string identifier;
  std::uint16_t priority = kDefaultPriority;
};

// "." is the byte 0x00 and ".." the byte 0x01.
IsoName iso_name(std::string_view name, bool is_directory);

// Gives new identifiers within the directory, in list order, to the entry of lower priority
// wherever two identifiers agree up to their ';'. False (after tree.fail) when the 46,656
// candidates of one name are all taken.
bool make_names_unique(IsoDirectory& directory, IsoTree& tree);

// "." first, then "..", then identifiers byte by byte with ';' before '.' before every other
// byte, a prefix before the longer identifier.
bool precedes_in_iso_order(const IsoEntry& a, const IsoEntry& b);

}  // namespace grelm::iso
