// The CD codecs of CHD: each keeps a hunk's sector data (2,352 bytes a frame) and its subcode
// (96 bytes a frame) apart, each compressed on its own, and gives the frames back interleaved.
//   cdzl: deflate and deflate; cdlz: LZMA and deflate. Their data begins
//     with a bit per frame (set: its sync pattern and P and Q parity were left out, to be made
//     again) and the length of the compressed sector data, 2 bytes (3 for hunks of 64 KiB on).
//   cdfl: FLAC frames of the sector data as 16-bit stereo, then the subcode deflated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "facts/cd_sector.h"

namespace grelm::disc::chd {

// Whether `tag` names one of the CD codecs above.
bool is_cd_codec(std::uint32_t tag);

// Decodes `in`, of the CD codec `tag`, into the hunk `out` of whole frames; why not otherwise.
std::optional<std::string> decode_cd_hunk(std::uint32_t tag, std::span<const std::uint8_t> in,
                                          std::span<std::uint8_t> out);

}  // namespace grelm::disc::chd
