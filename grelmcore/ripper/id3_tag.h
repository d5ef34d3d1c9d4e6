// ID3v2.4 tags of ripped MP3 files, written with TagLib: track number and count, title, artist
// and album, each where known.
#pragma once

#include <string>

#include "grelmcore/ripper/track_tags.h"

namespace grelm::ripper {

// Puts the tags in front of the MP3 file's frames, which stay as they are. False, with the
// reason, when the file cannot be read as MP3 or written.
bool write_id3_tag(const std::string& path, const TrackTags& tags, std::string& reason);

}  // namespace grelm::ripper
