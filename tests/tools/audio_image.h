// Audio images for the tests. pack makes data and video images only, so these are written
// through the library's writer: two tracks, at LBA 0 and LBA 40, of a 70-frame disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grelm::cli_test {

inline constexpr std::uint32_t kAudioFrames = 70;
inline constexpr std::uint32_t kSecondTrackStart = 40;
inline constexpr std::uint8_t kAudioControl = 0x10;  // ADR 1, audio track

// Writes the image to `path` with compressed blocks; the 2,352-byte frames it holds. The table
// says `announced_last` is its last track (a hostile table may announce more than it holds).
std::vector<std::uint8_t> write_audio_image(const std::string& path,
                                            std::uint8_t announced_last = 2);

}  // namespace grelm::cli_test
