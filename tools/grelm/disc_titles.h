// The titles and performers of an audio disc, where the disc tells them: for an emulated drive
// the TITLE and PERFORMER lines of its CUE sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grelm::cli {

struct DiscTitles {
  std::string album;      // the disc's TITLE
  std::string performer;  // the disc's PERFORMER
  struct Track {
    std::string title;
    std::string performer;  // empty: the disc's
  };
  std::vector<Track> tracks;  // by track number from 1; missing ones have no titles

  const Track* track(int number) const;
};

// Empty titles for a drive whose disc tells none.
DiscTitles disc_titles(std::int32_t letter);

}  // namespace grelm::cli
