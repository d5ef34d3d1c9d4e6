// Writing out the sheet's lines.
#include "tools/grelm/rip_cue_sheet.h"

#include <cstdio>

#include "facts/msf.h"

namespace grelm::cli {
namespace {

// A CUE sheet's strings cannot hold a double quote.
std::string quoted(std::string text) {
  for (char& c : text) {
    if (c == '"') c = '\'';
  }
  return "\"" + text + "\"";
}

std::string texts(const char* indent, const std::string& title, const std::string& performer) {
  std::string lines;
  if (!title.empty()) lines += indent + std::string("TITLE ") + quoted(title) + "\n";
  if (!performer.empty()) lines += indent + std::string("PERFORMER ") + quoted(performer) + "\n";
  return lines;
}

std::string msf(std::uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / cd::kFramesPerSecond / 60,
                frames / cd::kFramesPerSecond % 60, frames % cd::kFramesPerSecond);
  return text;
}

}  // namespace

std::string rip_cue_sheet(const cdtext::DiscTitles& titles,
                          const std::vector<RippedTrack>& tracks) {
  std::string sheet = texts("", titles.album, titles.performer);
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const RippedTrack& track = tracks[k];
    char number[8];
    std::snprintf(number, sizeof number, "%02d", track.number);
    sheet += "FILE " + quoted(track.file) + " WAVE\n  TRACK " + number + " AUDIO\n";
    const cdtext::DiscTitles::Track* titled = titles.track(track.number);
    // A track's own performer only where it is not the disc's.
    if (titled != nullptr) {
      sheet += texts("    ", titled->title,
                     titled->performer != titles.performer ? titled->performer : "");
    }
    if (k == 0 && track.number == 1 && track.start > 0)
      sheet += "    PREGAP " + msf(track.start) + "\n";
    sheet += "    INDEX 01 00:00:00\n";
  }
  return sheet;
}

}  // namespace grelm::cli
