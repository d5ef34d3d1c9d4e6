// The raw form of a mode 1 data sector as a drive reads it off the disc, made from its 2,048
// user bytes: the sync pattern, the header with the sector's disc time, the user data, the EDC,
// the zero field and the P and Q parity.
#pragma once

#include <cstdint>
#include <span>

#include "facts/cd_sector.h"

namespace grelm::cd {

void make_mode1_sector(std::uint32_t lba, std::span<const std::uint8_t, kUserDataSize> user,
                       std::span<std::uint8_t, kRawSectorSize> sector);

}  // namespace grelm::cd
