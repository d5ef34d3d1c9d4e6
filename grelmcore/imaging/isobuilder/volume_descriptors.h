// The sectors from 16 to 19: the primary volume descriptor, the Joliet supplementary volume
// descriptor (level 3, "%/E"), the set terminator and the version sector.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "grelmcore/imaging/isobuilder/layout.h"

namespace grelm::iso {

using Sector = std::array<std::uint8_t, kSectorSize>;

// The volume identifier for a caller's text: at most 32 bytes of it (never half a UTF-8
// character), or "CDROM" when none is given.
std::string volume_identifier(const char* requested);

Sector primary_descriptor(const IsoTree& tree, const Layout& layout, const std::string& volume_id,
                          std::time_t now);
Sector joliet_descriptor(const IsoTree& tree, const Layout& layout, const std::string& volume_id,
                         std::time_t now);
Sector descriptor_set_terminator();
Sector version_sector(std::time_t now);

}  // namespace grelm::iso
