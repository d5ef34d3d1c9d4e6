// The tracks of a CHD CD image, from its metadata: a chain of entries (a 4-byte tag, a flags
// byte, a 24-bit length, the offset of the next entry, then the data), of which the entries
// tagged CHT2 and CHTR describe a track each in text ("TRACK:1 TYPE:MODE1 SUBTYPE:NONE
// FRAMES:175 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0"). Each track's frames follow the last
// one's in the file, padded to a multiple of four frames.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "facts/disc/chd/chd_header.h"
#include "facts/disc/chd/chd_map.h"
#include "facts/disc/disc.h"

namespace grelm::disc::chd {

struct ChdTrack {
  std::uint32_t number = 0;
  TrackMode mode = TrackMode::Audio;
  std::uint32_t frames = 0;       // kept in the file, the pregap's among them when it is kept
  std::uint32_t pregap = 0;       // sectors before its index 1
  bool pregap_kept = false;       // its pregap's frames lie in the file (a PGTYPE of V...)
  std::uint32_t postgap = 0;      // silent sectors after it
  std::uint64_t first_frame = 0;  // of the file's frames
};

// The tracks the metadata at `header.meta_offset` lists, in order; why they cannot be used
// otherwise (no track, a type the model has no mode for, frames past the file's data).
std::variant<std::vector<ChdTrack>, std::string> read_tracks(const Header& header,
                                                             const ReadAt& read);

}  // namespace grelm::disc::chd
