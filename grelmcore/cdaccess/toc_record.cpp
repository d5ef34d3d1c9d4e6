// The raw table of contents into a TocRecord, and the exported packed MSF conversions.
#include "grelmcore/cdaccess/toc_record.h"

#include <optional>
#include <vector>

#include "facts/msf.h"
#include "facts/raw_toc.h"

namespace grelm::cd {

// Fills a TocRecord from a raw table in two stages, the header bytes first and then the parsed
// track list, and converts between frame counts and packed MSF for C callers.
bool toc_from_raw(std::span<const std::uint8_t> raw, TocRecord& record) {
  if (raw.size() < kRawTocHeaderSize) return false;
  record.first = raw[2];
  record.last = raw[3];
  const std::optional<std::vector<Track>> tracks = parse_raw_toc(raw);
  if (!tracks) return false;

  // Overwrites the header's own last number, so it matches the entries filled: a list of 12 tracks
  // gives 12.
  record.last = static_cast<std::uint8_t>(tracks->size());
  for (std::size_t i = 0; i < tracks->size(); ++i) {
    const Track& track = (*tracks)[i];
    TocEntry& entry = record.entries[i];
    entry.start = track.start;
    entry.length = track.length;
    entry.control = track.control;
    // A start is an address and a length a plain count, hence the two different conversions.
    entry.start_msf = Msf::of_address(track.start).packed();
    entry.length_msf = Msf::of_frames(track.length).packed();
  }
  return true;
}

}  // namespace grelm::cd

uint32_t gm_lba_msf(uint32_t lba) { return grelm::cd::Msf::of_frames(lba).packed(); }

uint32_t gm_msf_lba(uint32_t msf) { return grelm::cd::Msf::unpack(msf).to_frames(); }
