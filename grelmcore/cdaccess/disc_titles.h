// The titles and performers of the disc in a CD-ROM drive, from the sources the caller takes:
// the disc's CD-Text, and for an emulated drive the TITLE and PERFORMER lines of its CUE sheet.
// Each text comes from the CD-Text where it gives one, else from the sheet.
#pragma once

#include "facts/cd_text.h"
#include "platform/drive_letter.h"

namespace grelm::cd {

namespace title_source {
inline constexpr unsigned kCdText = 1;
inline constexpr unsigned kCueSheet = 2;
}  // namespace title_source

struct LetterTitles {
  cdtext::DiscTitles titles;  // empty when no source gave a text
  unsigned sources = 0;       // the sources that gave texts
};

LetterTitles disc_titles(platform::DriveLetter letter, unsigned sources);

}  // namespace grelm::cd
