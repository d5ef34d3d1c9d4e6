// Walks the frames of an MPEG layer III stream and tells what their headers say.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace grelm::ripper::testing {

struct FrameHeader {
  int kbps = 0;
  int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  bool original = false;
  bool copyright = false;
  bool crc = false;
  bool is_private = false;
  bool mpeg1 = false;
};

// The headers of every frame, or nothing when the bytes are not whole layer III frames one
// after another.
inline std::optional<std::vector<FrameHeader>> mp3_frames(const std::vector<std::uint8_t>& bytes) {
  static constexpr int kMpeg1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                         112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kMpeg2Kbps[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                         64, 80, 96, 112, 128, 144, 160, 0};
  static constexpr int kRates[3] = {44100, 48000, 32000};
  std::vector<FrameHeader> frames;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Sync, then a version other than reserved and layer III.
    if (at + 4 > bytes.size() || bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0 ||
        ((bytes[at + 1] >> 3) & 3) == 1 || ((bytes[at + 1] >> 1) & 3) != 1) {
      return std::nullopt;
    }
    const int version = (bytes[at + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const std::uint8_t b2 = bytes[at + 2];
    const std::uint8_t b3 = bytes[at + 3];
    const int rate_index = (b2 >> 2) & 3;
    if (rate_index == 3) return std::nullopt;
    const int rate = kRates[rate_index] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    FrameHeader header;
    header.mpeg1 = version == 3;
    header.crc = (bytes[at + 1] & 1) == 0;
    header.kbps = (version == 3 ? kMpeg1Kbps : kMpeg2Kbps)[b2 >> 4];
    if (header.kbps == 0) return std::nullopt;
    header.is_private = (b2 & 1) != 0;
    header.mode = b3 >> 6;
    header.copyright = (b3 & 0x08) != 0;
    header.original = (b3 & 0x04) != 0;
    const int per_frame = version == 3 ? 144000 : 72000;
    at += static_cast<std::size_t>(per_frame * header.kbps / rate + ((b2 >> 1) & 1));
    frames.push_back(header);
  }
  return frames;
}

}  // namespace grelm::ripper::testing
