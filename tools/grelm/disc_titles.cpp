// A drive's titles copied out of the library's handle.
#include "tools/grelm/disc_titles.h"

#include <memory>

#include "grelmcore/grelmcore_tools.h"

namespace grelm::cli {

LetterTitles disc_titles(std::int32_t letter, std::uint32_t sources) {
  const std::unique_ptr<GmDiscTitles, decltype(&gm_free_disc_titles)> found(
      gm_read_disc_titles(letter, sources), &gm_free_disc_titles);
  LetterTitles letter_titles;
  if (!found) return letter_titles;
  letter_titles.sources = gm_title_sources(found.get());
  cdtext::DiscTitles& titles = letter_titles.titles;
  titles.album = gm_disc_album(found.get());
  titles.performer = gm_disc_performer(found.get());
  titles.tracks.resize(gm_titled_tracks(found.get()));
  for (std::uint32_t number = 1; number <= titles.tracks.size(); ++number) {
    titles.tracks[number - 1] = {gm_track_title(found.get(), number),
                                 gm_track_performer(found.get(), number)};
  }
  return letter_titles;
}

}  // namespace grelm::cli
