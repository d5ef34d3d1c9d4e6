// The titles and performers of the disc in a drive, through the library, as the rip command
// uses them.
#pragma once

#include <cstdint>

#include "facts/cd_text.h"

namespace grelm::cli {

struct LetterTitles {
  cdtext::DiscTitles titles;  // empty when no source gave a text
  std::uint32_t sources = 0;  // the GM_TITLES_ flags of the sources that gave texts
};

// The titles of the disc at `letter` from `sources` (GM_TITLES_ flags).
LetterTitles disc_titles(std::int32_t letter, std::uint32_t sources);

}  // namespace grelm::cli
