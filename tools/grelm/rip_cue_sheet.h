// The CUE sheet of a lossless rip, beside its files: the disc's TITLE and PERFORMER, then one
// FILE of type WAVE for each track ripped with the track's TITLE and PERFORMER (its CD-Text or its
// sheet's) and INDEX 01 at the file's start. A track's file runs up to the next track's start, so
// it holds the next track's pregap, as the disc did; frames before track 1, when it starts past the
// disc's first frame, are a PREGAP of silence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "facts/cd_text.h"

namespace grelm::cli {

struct RippedTrack {
  int number = 0;
  std::uint32_t start = 0;  // LBA
  std::string file;         // the file's name, relative to the sheet
};

std::string rip_cue_sheet(const cdtext::DiscTitles& titles, const std::vector<RippedTrack>& tracks);

}  // namespace grelm::cli
