// The playlist "Winamp.m3u" of a rip: "#EXTM3U", then per ripped track an "#EXTINF:" line with
// its whole seconds and "performer - title" ("Unknown - Track N" where the disc names neither),
// and the line with the file's full path. Lines end in carriage return and line feed, as a text
// file of the played system does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace grelmdesk {

// What the disc names of a track, UTF-8; empty where it names nothing.
struct TrackCredits {
  std::string performer;
  std::string title;
};

// The two lines of one track (each with its line end); `frames` counts 75 a second.
std::string playlist_entry(int track_number, std::uint32_t frames, const std::string& track_path,
                           const TrackCredits& credits);

class Playlist {
 public:
  // Creates or truncates the file and writes the first line; closed when that fails.
  explicit Playlist(const std::string& path);
  ~Playlist();
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void add(int track_number, std::uint32_t frames, const std::string& track_path,
           const TrackCredits& credits);

 private:
  std::FILE* file_;
};

}  // namespace grelmdesk
