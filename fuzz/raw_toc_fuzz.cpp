// Fuzzes the raw table of contents: any bytes either are refused or give tracks that lie one
// after another without wrapping, no more than the header announces, the whole list ending at the
// lead-out; the library's record holds the same tracks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "facts/raw_toc.h"
#include "grelmcore/cdaccess/toc_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> raw(data, size);
  const auto tracks = grelm::cd::parse_raw_toc(raw);
  TocRecord record{};
  const bool converted = grelm::cd::toc_from_raw(raw, record);
  if (converted != tracks.has_value()) std::abort();
  if (!tracks) return 0;

  if (tracks->size() > std::size_t{raw[3]} || tracks->size() > grelm::cd::kLastTrackNumber)
    std::abort();
  for (std::size_t i = 0; i < tracks->size(); ++i) {
    const grelm::cd::Track& track = (*tracks)[i];
    if (track.length > UINT32_MAX - track.start) std::abort();
    if (i + 1 < tracks->size() && track.start + track.length != (*tracks)[i + 1].start) {
      std::abort();
    }
    const TocEntry& entry = record.entries[i];
    if (entry.start != track.start || entry.length != track.length ||
        entry.control != track.control) {
      std::abort();
    }
  }
  if (std::size_t{record.last} != tracks->size()) std::abort();
  if (!tracks->empty() && tracks->size() == std::size_t{raw[3]} &&
      tracks->back().start + tracks->back().length != grelm::cd::lead_out_of_raw(raw)) {
    std::abort();
  }
  return 0;
}
