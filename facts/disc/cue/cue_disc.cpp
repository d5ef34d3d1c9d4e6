// The layout of a CUE sheet's tracks on the disc.
#include "facts/disc/cue/cue_disc.h"

namespace grelm::disc {

std::variant<Disc, std::string> disc_of(const CueSheet& sheet, const FileSizes& sizes) {
  Disc disc;
  disc.format = "CUE sheet";
  disc.title = sheet.title;
  disc.performer = sheet.performer;
  Session& session = disc.sessions.emplace_back();
  std::uint64_t file_origin = 0;  // the LBA of the current file's first frame
  for (const CueFile& file : sheet.files) {
    const std::optional<std::uint64_t> size = sizes(file.name);
    if (!size) return file.name + " cannot be read";
    const std::size_t file_index = disc.files.size();
    disc.files.push_back({file.name, *size, *size});
    std::uint64_t shift = 0;  // the silence this file's tracks added so far
    std::uint64_t byte = 0;   // where the current track's first frame lies in the file
    std::uint32_t frames_in_file = 0;
    for (std::size_t k = 0; k < file.tracks.size(); ++k) {
      const CueTrack& cue = file.tracks[k];
      const std::uint32_t sector = sector_size_of(cue.mode);
      const std::uint32_t first = cue.index00.value_or(cue.index01);
      if (k == 0) byte = std::uint64_t{first} * sector;
      std::uint64_t end_byte = *size;
      if (k + 1 < file.tracks.size()) {
        const CueTrack& next = file.tracks[k + 1];
        end_byte = byte + std::uint64_t{next.index00.value_or(next.index01) - first} * sector;
      }
      const std::string name = "track " + std::to_string(cue.number);
      if (end_byte > *size || end_byte < byte || (end_byte - byte) % sector != 0 ||
          (end_byte - byte) / sector > UINT32_MAX) {
        return name + " does not end on a whole sector of its file";
      }
      const auto in_file = static_cast<std::uint32_t>((end_byte - byte) / sector);
      if (in_file <= cue.index01 - first) return name + " has no frames after its INDEX 01";
      const std::uint64_t lba = file_origin + shift + first;
      const std::uint64_t end =
          lba + std::uint64_t{cue.pregap} + in_file + std::uint64_t{cue.postgap};
      if (end > UINT32_MAX) return name + " ends beyond the last address of a disc";
      Track track;
      track.number = cue.number;
      track.mode = cue.mode;
      track.pregap = cue.pregap + (cue.index01 - first);
      track.start = static_cast<std::uint32_t>(lba) + track.pregap;
      track.length = static_cast<std::uint32_t>(end) - track.start;
      add_silence(track, cue.pregap);
      track.pieces.push_back({in_file, file_index, byte});
      add_silence(track, cue.postgap);
      track.title = cue.title;
      track.performer = cue.performer;
      session.tracks.push_back(std::move(track));
      shift += std::uint64_t{cue.pregap} + cue.postgap;
      frames_in_file = first + in_file;
      byte = end_byte;
    }
    file_origin += shift + frames_in_file;
  }
  if (auto fault = fault_of(disc)) return *fault;
  return disc;
}

}  // namespace grelm::disc
