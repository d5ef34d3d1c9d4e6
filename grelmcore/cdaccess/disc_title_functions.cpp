// gm_read_disc_titles and the functions on its handle: a letter's disc titles for the C
// interface, the texts owned by the handle.
#include <new>

#include "grelmcore/cdaccess/disc_titles.h"
#include "grelmcore/grelmcore_tools.h"

static_assert(GM_TITLES_CD_TEXT == grelm::cd::title_source::kCdText);
static_assert(GM_TITLES_CUE_SHEET == grelm::cd::title_source::kCueSheet);

struct GmDiscTitles {
  grelm::cd::LetterTitles found;
};

namespace {

const grelm::cdtext::DiscTitles::Track* track_of(const GmDiscTitles* titles, uint32_t number) {
  if (titles == nullptr || number < 1 || number > titles->found.titles.tracks.size()) {
    return nullptr;
  }
  return &titles->found.titles.tracks[number - 1];
}

}  // namespace

GmDiscTitles* gm_read_disc_titles(int32_t letter, uint32_t sources) {
  try {
    auto* titles = new GmDiscTitles;
    if (const auto drive = grelm::platform::DriveLetter::from_code(letter)) {
      titles->found = grelm::cd::disc_titles(*drive, sources);
    }
    return titles;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void gm_free_disc_titles(GmDiscTitles* titles) { delete titles; }

uint32_t gm_title_sources(const GmDiscTitles* titles) {
  return titles != nullptr ? titles->found.sources : 0;
}

const char* gm_disc_album(const GmDiscTitles* titles) {
  return titles != nullptr ? titles->found.titles.album.c_str() : "";
}

const char* gm_disc_performer(const GmDiscTitles* titles) {
  return titles != nullptr ? titles->found.titles.performer.c_str() : "";
}

uint32_t gm_titled_tracks(const GmDiscTitles* titles) {
  return titles != nullptr ? static_cast<uint32_t>(titles->found.titles.tracks.size()) : 0;
}

const char* gm_track_title(const GmDiscTitles* titles, uint32_t number) {
  const auto* track = track_of(titles, number);
  return track != nullptr ? track->title.c_str() : "";
}

const char* gm_track_performer(const GmDiscTitles* titles, uint32_t number) {
  const auto* track = track_of(titles, number);
  return track != nullptr ? track->performer.c_str() : "";
}
