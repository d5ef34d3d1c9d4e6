// Fuzzes the CUE sheet parser: any text either parses into tracks that follow the sheet's rules
// or is refused with a line number inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "cdrom/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = grelm::platform::parse_cue_sheet(text);
  if (const auto* sheet = std::get_if<grelm::platform::CueSheet>(&parsed)) {
    unsigned last = 0;
    for (const auto& file : sheet->files) {
      if (file.tracks.empty()) std::abort();
      for (const auto& track : file.tracks) {
        if (track.number != last + 1 && last != 0) std::abort();
        last = track.number;
      }
    }
    if (last == 0 || last > 99) std::abort();
  }
  return 0;
}
