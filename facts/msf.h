// Minute-second-frame times of a CD: 75 frames a second, and the two seconds (150 frames) before
// LBA 0, so the time of an address on the disc is that of its LBA plus 150. Two packed forms are
// in use: the table-of-contents records keep minutes in the lowest byte, the CD-ROM requests of
// Windows 9x frames in the lowest byte (Red Book order).
#pragma once

#include <cstdint>

namespace grelm::cd {

inline constexpr std::uint32_t kFramesPerSecond = 75;
inline constexpr std::uint32_t kSecondsPerMinute = 60;
inline constexpr std::uint32_t kFramesPerMinute = kSecondsPerMinute * kFramesPerSecond;
inline constexpr std::uint32_t kLeadInFrames = 150;

struct Msf {
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;
  std::uint32_t frames = 0;

  // A number of frames, in unsigned arithmetic; minutes are not limited.
  static constexpr Msf of_frames(std::uint32_t count) {
    return {count / kFramesPerMinute, count / kFramesPerSecond % kSecondsPerMinute,
            count % kFramesPerSecond};
  }
  // The time of an address on the disc.
  static constexpr Msf of_address(std::uint32_t lba) { return of_frames(lba + kLeadInFrames); }

  constexpr std::uint32_t to_frames() const {
    return (minutes * kSecondsPerMinute + seconds) * kFramesPerSecond + frames;
  }

  // Minutes in bits 0 to 7, seconds in 8 to 15, frames in 16 to 23. Minutes above 255 run into
  // the seconds byte, as the records have always had them.
  constexpr std::uint32_t packed() const { return minutes | seconds << 8 | frames << 16; }
  static constexpr Msf unpack(std::uint32_t packed) {
    return {packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF};
  }

  // Frames in bits 0 to 7, seconds in 8 to 15, minutes from bit 16 on.
  constexpr std::uint32_t red_book() const { return frames | seconds << 8 | minutes << 16; }
};

}  // namespace grelm::cd
