// The ripper's encoder settings record turned into MP3 encoder choices: the constant bit rate
// from the 14-entry table and the channel mode, with the fallbacks for values out of range.
#pragma once

#include <cstdint>

#include "grelmcore/grelmcore.h"

namespace grelm::ripper {

enum class ChannelMode { Stereo, JointStereo, JointMidSide, Mono };

inline constexpr int kDefaultKbps = 128;

// kbit/s of a bitrate index; 128 for any index outside 0 to 13.
int kbps_of_index(std::int32_t index);
// The mode of a channel mode index; joint stereo for any index outside 0 to 3.
ChannelMode mode_of_index(std::int32_t index);

}  // namespace grelm::ripper
