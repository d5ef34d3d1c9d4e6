// The CD-Text of the disc in a CD-ROM drive: the titles and performers READ TOC format 5 gives.
#pragma once

#include "facts/cd_text.h"
#include "grelmcore/grelmcore.h"

namespace grelm::cd {

// The titles of the disc's CD-Text; none when the disc has none, which a drive tells by
// refusing the command or by an answer without packs, or when the drive cannot be opened.
cdtext::DiscTitles disc_cd_text(const DriveDescriptor& drive);

}  // namespace grelm::cd
