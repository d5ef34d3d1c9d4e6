// The 44-byte RIFF/WAVE header that turns raw CD audio frames (44,100 Hz, two channels, 16-bit
// little-endian samples) into a WAV file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace grelm::cdfs {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header of a file whose sample data is `data_bytes` long.
std::array<std::uint8_t, kWavHeaderSize> wav_header(std::uint32_t data_bytes);

}  // namespace grelm::cdfs
