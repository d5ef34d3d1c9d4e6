// Fuzzes the reading of a drive's CD-Text answer: any bytes give titles, never a read past the
// answer; and the titles read, written again as an emulated disc writes them, read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "cdrom/cd_text_answer.h"
#include "facts/cd_text.h"

using grelm::cdtext::DiscTitles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DiscTitles titles = grelm::cdtext::parse_cd_text(std::span(data, size));
  if (titles.tracks.size() > grelm::cdtext::kLastTrack) std::abort();
  if (titles.tracks.empty()) return 0;
  const auto last = static_cast<std::uint8_t>(titles.tracks.size());
  const std::vector<std::uint8_t> answer = grelm::platform::cd_text_answer(titles, 1, last);
  if (answer.empty()) return 0;  // more than one block holds
  const DiscTitles again = grelm::cdtext::parse_cd_text(answer);
  if (again.album != titles.album || again.performer != titles.performer) std::abort();
  for (int number = 1; number <= last; ++number) {
    const DiscTitles::Track* track = again.track(number);
    const std::string title = track ? track->title : "";
    if (title != titles.track(number)->title) std::abort();
  }
  return 0;
}
