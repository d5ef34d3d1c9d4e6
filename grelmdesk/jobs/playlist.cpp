// Writing the playlist as the tracks are done, so a failed rip keeps the entries before it.
#include "grelmdesk/jobs/playlist.h"

#include "facts/msf.h"

namespace grelmdesk {
namespace {

constexpr char kLineEnd[] = "\r\n";

void write_text(std::FILE* file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

}  // namespace

std::string playlist_entry(int track_number, std::uint32_t frames, const std::string& track_path,
                           const TrackCredits& credits) {
  const std::string performer = credits.performer.empty() ? "Unknown" : credits.performer;
  const std::string title =
      credits.title.empty() ? "Track " + std::to_string(track_number) : credits.title;
  return "#EXTINF:" + std::to_string(frames / grelm::cd::kFramesPerSecond) + "," + performer +
         " - " + title + kLineEnd + track_path + kLineEnd;
}

Playlist::Playlist(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ != nullptr) {
    write_text(file_, std::string("#EXTM3U") + kLineEnd);
  }
}

Playlist::~Playlist() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void Playlist::add(int track_number, std::uint32_t frames, const std::string& track_path,
                   const TrackCredits& credits) {
  if (file_ != nullptr) {
    write_text(file_, playlist_entry(track_number, frames, track_path, credits));
  }
}

}  // namespace grelmdesk
