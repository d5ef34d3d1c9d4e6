// The general codecs CHD's CD codecs are built on, each filling exactly the bytes it is given
// room for and false when the data does not give them: raw deflate (zlib), raw LZMA without
// header or end mark (liblzma), and FLAC frames of 16-bit stereo at 44.1 kHz
// without a stream header (libFLAC).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace grelm::disc::chd {

bool inflate_raw(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
bool decode_lzma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// Writes the samples big-endian, left then right; the bytes of `in` the frames took, or nothing.
std::optional<std::size_t> decode_flac(std::span<const std::uint8_t> in,
                                       std::span<std::uint8_t> out);

}  // namespace grelm::disc::chd
