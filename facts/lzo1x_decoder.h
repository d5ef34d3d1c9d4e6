// LZO1X streams, as the image writer's LZO1X-1 compressor makes them, decoded without trusting
// them: every literal run and every match is checked against the end of the input, the end of the
// output and the bytes already produced before it is copied.
#ifndef FACTS_LZO1X_DECODER_H
#define FACTS_LZO1X_DECODER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace grelm::image {

// Decodes `in` into `out`. The number of bytes produced, or nothing when the stream is damaged: it
// runs past its own end or past `out`, copies from before the first byte produced, or does not end
// exactly with its end marker. Bytes of `out` past the count produced are left unspecified.
std::optional<std::size_t> decode_lzo1x(std::span<const std::uint8_t> in,
                                        std::span<std::uint8_t> out);

}  // namespace grelm::image

#endif  // FACTS_LZO1X_DECODER_H
