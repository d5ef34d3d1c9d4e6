// The error codes of a mode 1 sector. The EDC is the CRC of the CD-ROM polynomial
// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1) over sync, header and user data. The P and Q
// parity are Reed-Solomon codes over GF(2^8) (x^8 + x^4 + x^3 + x^2 + 1) that cover the header,
// the user data, the EDC and the zero field, taken as 16-bit words whose two bytes are coded
// apart: 43 P vectors of 24 words down the columns, then 26 Q vectors of 43 words along the
// diagonals, which take in the P parity too; each vector gains two parity words.
#pragma once

#include <cstdint>
#include <span>

#include "facts/cd_sector.h"

namespace grelm::cd {

// Reflected, from 0, with nothing added at the end; stored lowest byte first.
std::uint32_t cd_edc(std::span<const std::uint8_t> bytes);

// Writes the P and Q parity of `sector` from its bytes 12 to 2,075.
void fill_sector_parity(std::span<std::uint8_t, kRawSectorSize> sector);

}  // namespace grelm::cd
