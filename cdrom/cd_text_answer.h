// The CD-Text an emulated disc answers READ TOC format 5 with: block 0 in ISO 8859-1, its title
// and performer packs, then the three size packs. Every track that has no performer of its own
// has the disc's, as mastered discs give each track one; a text that ISO 8859-1 cannot write, or
// that holds a zero byte or is a lone tab, is left empty, since a disc could not carry it either.
#pragma once

#include <cstdint>
#include <vector>

#include "facts/cd_text.h"

namespace grelm::platform {

// The READ TOC format 5 answer: its header, then the packs; none when no text can be given or
// the texts need more packs than a block holds.
std::vector<std::uint8_t> cd_text_answer(const cdtext::DiscTitles& titles, std::uint8_t first_track,
                                         std::uint8_t last_track);

}  // namespace grelm::platform
