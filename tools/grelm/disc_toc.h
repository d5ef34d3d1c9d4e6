// The table of contents of a CD-ROM letter for the disc commands, with a message that says what
// is wrong when there is none.
#pragma once

#include <cstdint>
#include <optional>

#include "grelmcore/grelmcore.h"

namespace grelm::cli {

// Prints why and answers nothing when the letter has no readable disc.
std::optional<TocRecord> read_disc_toc(std::int32_t letter);

}  // namespace grelm::cli
