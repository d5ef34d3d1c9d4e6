// The bitrate table, the channel modes and the formats' names.
#include "grelmcore/ripper/encoder_settings.h"

#include <array>

namespace grelm::ripper {
namespace {

constexpr std::array<int, 14> kBitrates = {32,  40,  48,  56,  64,  80,  96,
                                           112, 128, 160, 192, 224, 256, 320};

constexpr std::array<AudioFormat, 3> kFormats = {AudioFormat::Mp3, AudioFormat::Flac,
                                                 AudioFormat::Opus};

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

std::optional<AudioFormat> format_of_name(std::string_view name) {
  for (const AudioFormat format : kFormats) {
    if (name == extension_of(format)) return format;
  }
  return std::nullopt;
}

const char* extension_of(AudioFormat format) {
  switch (format) {
    case AudioFormat::Flac:
      return "flac";
    case AudioFormat::Opus:
      return "opus";
    case AudioFormat::Mp3:
      break;
  }
  return "mp3";
}

const char* title_of(AudioFormat format) {
  switch (format) {
    case AudioFormat::Flac:
      return "FLAC";
    case AudioFormat::Opus:
      return "Opus";
    case AudioFormat::Mp3:
      break;
  }
  return "MP3";
}

}  // namespace grelm::ripper
