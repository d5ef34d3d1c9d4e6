// ID3v2.4 tags of ripped tracks, written with TagLib: track number and count, title, artist and
// album, each where known.
#pragma once

#include <string>

namespace grelm::cli {

struct TrackTags {
  int number = 0;
  int count = 0;
  std::string title;  // UTF-8; empty ones are left out
  std::string artist;
  std::string album;
};

// Puts the tags in front of the MP3 file's frames, which stay as they are. False, with the
// reason, when the file cannot be read as MP3 or written.
bool write_track_tags(const std::string& path, const TrackTags& tags, std::string& reason);

}  // namespace grelm::cli
