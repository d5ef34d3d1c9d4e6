// Writing the WAV header field by field.
#include "ios/cdfs/wav_header.h"

#include <string_view>

#include "facts/byte_order.h"

namespace grelm::cdfs {
namespace {

// Fills a fixed 44-byte array in one pass, each tag and little-endian number at its own absolute
// offset; the format is constant, so only the RIFF size and the data size depend on the argument.
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint16_t kBitsPerSample = 16;
// 2 channels * 16 bits / 8 = 4 bytes, one sample of both channels.
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kFormatChunkSize = 16;
// The RIFF chunk counts everything after its own size field.
constexpr std::uint32_t kRiffOverhead = kWavHeaderSize - 8;

void put_tag(std::uint8_t* at, std::string_view tag) {
  for (const char c : tag) *at++ = static_cast<std::uint8_t>(c);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderSize> wav_header(std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  put_tag(&h[0], "RIFF");
  // For 1,000 data bytes this stores 1,036.
  store_le32(&h[4], kRiffOverhead + data_bytes);
  put_tag(&h[8], "WAVE");
  put_tag(&h[12], "fmt ");
  store_le32(&h[16], kFormatChunkSize);
  store_le16(&h[20], kPcmFormat);
  store_le16(&h[22], kChannels);
  store_le32(&h[24], kSampleRate);
  // Bytes per second: 44,100 * 4 = 176,400.
  store_le32(&h[28], kSampleRate * kBlockAlign);
  store_le16(&h[32], kBlockAlign);
  store_le16(&h[34], kBitsPerSample);
  put_tag(&h[36], "data");
  store_le32(&h[40], data_bytes);
  return h;
}

}  // namespace grelm::cdfs
