// Formatting of the player's texts.
#include "grelmdesk/player/player_texts.h"

#include <array>
#include <cstdio>

#include "facts/msf.h"

namespace grelmdesk {

// Formats the player's texts into fixed buffers with snprintf, which cuts a text that is too long
// instead of overrunning. A packed length already holds minutes and seconds, while elapsed sectors
// are first divided down to whole seconds.
std::string track_line(int track, std::uint32_t length_msf) {
  const auto length = grelm::cd::Msf::unpack(length_msf);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "[ Track %02d ] ---- Length [ %dm : %02ds]", track,
                static_cast<int>(length.minutes), static_cast<int>(length.seconds));
  return text.data();
}

std::string time_text(int track, std::uint32_t elapsed_sectors) {
  // 15375 sectors at 75 a second are 205 seconds, shown as 03:25.
  const std::uint32_t seconds = elapsed_sectors / grelm::cd::kFramesPerSecond;
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%02d  %02d:%02d", track, static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
  return text.data();
}

std::string not_audio_message(const std::string& path) {
  return "File " + path + " is not an Audio CD image file!";
}

}  // namespace grelmdesk
