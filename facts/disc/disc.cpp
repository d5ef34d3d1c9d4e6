// The disc model's lookups and its own rules.
#include "facts/disc/disc.h"

#include "facts/cd_sector.h"

namespace grelm::disc {
namespace {

constexpr std::uint8_t kAudioControl = 0x10;  // ADR 1, two-channel audio
constexpr std::uint8_t kDataControl = 0x14;   // ADR 1, data track

}  // namespace

std::uint32_t sector_size_of(TrackMode mode) {
  return mode == TrackMode::Mode1Cooked ? cd::kUserDataSize : cd::kRawSectorSize;
}

bool is_data(TrackMode mode) { return mode != TrackMode::Audio; }

const char* mode_name(TrackMode mode) {
  switch (mode) {
    case TrackMode::Audio:
      return "AUDIO";
    case TrackMode::Mode1Cooked:
      return "MODE1/2048";
    case TrackMode::Mode1Raw:
      return "MODE1/2352";
  }
  return "?";
}

std::uint8_t Track::control() const { return is_data(mode) ? kDataControl : kAudioControl; }

void add_silence(Track& track, std::uint32_t sectors) {
  if (sectors != 0) track.pieces.push_back({sectors, Piece::kSilence, 0});
}

std::vector<const Track*> Disc::tracks() const {
  std::vector<const Track*> all;
  for (const Session& session : sessions) {
    for (const Track& track : session.tracks) all.push_back(&track);
  }
  return all;
}

std::uint32_t Disc::lead_out() const {
  for (auto session = sessions.rbegin(); session != sessions.rend(); ++session) {
    if (!session->tracks.empty()) return session->tracks.back().end();
  }
  return 0;
}

const Track* Disc::track_at(std::uint32_t lba) const {
  for (const Session& session : sessions) {
    for (const Track& track : session.tracks) {
      if (lba >= track.first() && lba < track.end()) return &track;
    }
  }
  return nullptr;
}

std::optional<SectorPlace> place_of(const Track& track, std::uint32_t sector) {
  for (const Piece& piece : track.pieces) {
    if (sector < piece.sectors) {
      return SectorPlace{&piece, piece.offset + std::uint64_t{sector} * track.sector_size(),
                         piece.sectors - sector};
    }
    sector -= piece.sectors;
  }
  return std::nullopt;
}

std::optional<std::string> fault_of(const Disc& disc) {
  const std::vector<const Track*> tracks = disc.tracks();
  if (tracks.empty()) return "the disc has no track";
  std::uint32_t next_free = 0;
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const Track& track = *tracks[k];
    const std::string name = "track " + std::to_string(track.number);
    if (track.number < 1 || track.number > 99) return name + " is not numbered 1 to 99";
    if (k > 0 && track.number != tracks[k - 1]->number + 1) {
      return name + " does not follow track " + std::to_string(tracks[k - 1]->number);
    }
    if (track.pregap > track.start || track.first() < next_free) {
      return name + " begins before the track ahead of it ends";
    }
    if (track.length == 0) return name + " has no sectors";
    if (track.end() < track.start) return name + " runs past the last address";
    std::uint64_t sectors = 0;
    for (const Piece& piece : track.pieces) {
      if (piece.file != Piece::kSilence && piece.file >= disc.files.size()) {
        return name + " lies in a file the disc does not name";
      }
      sectors += piece.sectors;
    }
    if (sectors != std::uint64_t{track.pregap} + track.length) {
      return name + "'s pieces do not add up to its sectors";
    }
    next_free = track.end();
  }
  return std::nullopt;
}

}  // namespace grelm::disc
