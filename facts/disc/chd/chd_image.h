// A CHD CD image as a disc: its tracks from the metadata, and its hunks decoded as the bytes of
// one file in which each track's sectors follow the last one's at the track's own sector size,
// audio in the little-endian order of the other formats (CHD keeps it big-endian). Each hunk read
// is checked against the CRC-16 of the map. A file that needs what is not read here (a codec
// other than the CD codecs, a parent file) is refused by name when it is opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "facts/disc/chd/chd_cd_hunk.h"
#include "facts/disc/chd/chd_map.h"
#include "facts/disc/disc.h"
#include "facts/disc/disc_reader.h"

namespace grelm::disc::chd {

struct ChdDisc {
  Disc disc;
  std::unique_ptr<const PieceFile> file;  // the disc's one file, decoded
};

// The disc of the CHD file `name` of `size` bytes, read through `read`; why it is none otherwise.
std::variant<ChdDisc, std::string> chd_disc(const std::string& name, std::uint64_t size,
                                            ReadAt read);

}  // namespace grelm::disc::chd
