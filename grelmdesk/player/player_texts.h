// The texts that the music player shows: track list lines, the time display and its messages.
#pragma once

#include <cstdint>
#include <string>

namespace grelmdesk {

// "[ Track 01 ] ---- Length [ 3m : 07s]" for track number `track` with a packed MSF length.
std::string track_line(int track, std::uint32_t length_msf);
// "01  03:25": track number, two blanks, minutes and seconds of `elapsed_sectors`.
std::string time_text(int track, std::uint32_t elapsed_sectors);
std::string not_audio_message(const std::string& path);

}  // namespace grelmdesk
