// The ripper's encoder settings record turned into MP3 encoder choices: the constant bit rate
// from the 14-entry table and the channel mode, with the fallbacks for values out of range; and
// the formats a track can be ripped to, MP3 unless another is chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "grelmcore/grelmcore.h"

namespace grelm::ripper {

enum class ChannelMode { Stereo, JointStereo, JointMidSide, Mono };

inline constexpr int kDefaultKbps = 128;

// A value-initialised format is MP3, the format of rips that choose none.
enum class AudioFormat { Mp3, Flac, Opus };

// kbit/s of a bitrate index; 128 for any index outside 0 to 13.
int kbps_of_index(std::int32_t index);
// The mode of a channel mode index; joint stereo for any index outside 0 to 3.
ChannelMode mode_of_index(std::int32_t index);

// The format of its name, "mp3", "flac" or "opus"; nothing for any other name.
std::optional<AudioFormat> format_of_name(std::string_view name);
// The file name extension of the format's files, without the dot: the format's name.
const char* extension_of(AudioFormat format);
// The format as failures name it: "MP3", "FLAC", "Opus".
const char* title_of(AudioFormat format);

}  // namespace grelm::ripper
