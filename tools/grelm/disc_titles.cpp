// Titles from an emulated drive's CUE sheet.
#include "tools/grelm/disc_titles.h"

#include <fstream>
#include <sstream>
#include <variant>

#include "cdrom/cue_sheet.h"
#include "platform/drive_letters.h"

namespace grelm::cli {

// Collects album and track titles from the CUE sheet that an emulated CD-ROM letter is mapped to,
// and looks them up by track number. A letter that is invalid, unused or of another drive kind, or
// a sheet that does not parse, gives empty titles and no message. Lookups count from 1 and answer
// null outside the stored range.
const DiscTitles::Track* DiscTitles::track(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > tracks.size()) return nullptr;
  return &tracks[static_cast<std::size_t>(number) - 1];
}

DiscTitles disc_titles(std::int32_t letter) {
  DiscTitles titles;
  const auto drive = platform::DriveLetter::from_code(letter);
  if (!drive) return titles;
  const platform::DriveLetterTable table = platform::drive_letter_table();
  const auto& entry = table[drive->index()];
  if (!entry || entry->kind != platform::DriveKind::EmulatedCdrom) return titles;
  std::ifstream in(entry->target);
  std::stringstream text;
  text << in.rdbuf();
  const auto parsed = platform::parse_cue_sheet(text.str());
  const auto* sheet = std::get_if<platform::CueSheet>(&parsed);
  if (sheet == nullptr) return titles;
  titles.album = sheet->title;
  titles.performer = sheet->performer;
  for (const platform::CueFile& file : sheet->files) {
    for (const platform::CueTrack& track : file.tracks) {
      // Keeps track n at index n - 1 whatever number the sheet starts with. If the first track is
      // 3, the list grows to three entries and the first two stay blank.
      if (titles.tracks.size() < track.number) titles.tracks.resize(track.number);
      titles.tracks[track.number - 1u] = {track.title, track.performer};
    }
  }
  return titles;
}

}  // namespace grelm::cli
