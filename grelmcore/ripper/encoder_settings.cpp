// The bitrate table and the channel modes.
#include "grelmcore/ripper/encoder_settings.h"

#include <array>

namespace grelm::ripper {
namespace {

constexpr std::array<int, 14> kBitrates = {32,  40,  48,  56,  64,  80,  96,
                                           112, 128, 160, 192, 224, 256, 320};

}  // namespace

int kbps_of_index(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(kBitrates.size())) return kDefaultKbps;
  return kBitrates[static_cast<std::size_t>(index)];
}

ChannelMode mode_of_index(std::int32_t index) {
  switch (index) {
    case 0:
      return ChannelMode::Stereo;
    case 2:
      return ChannelMode::JointMidSide;
    case 3:
      return ChannelMode::Mono;
    default:
      return ChannelMode::JointStereo;
  }
}

}  // namespace grelm::ripper
