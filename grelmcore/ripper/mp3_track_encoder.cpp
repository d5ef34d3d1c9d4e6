// Staging, encoding and writing of one track.
#include "grelmcore/ripper/mp3_track_encoder.h"

#include <algorithm>
#include <cstring>

#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/pcm_samples.h"

namespace grelm::ripper {

std::unique_ptr<Mp3Encoder> Mp3TrackEncoder::make_encoder(const EncoderSettings& settings) {
  return Mp3Encoder::create(kbps_of_index(settings.bitrate), mode_of_index(settings.mode));
}

Mp3TrackEncoder::Mp3TrackEncoder(File file, std::unique_ptr<Mp3Encoder> encoder, bool hold)
    : AudioEncoder(std::move(file), AudioFormat::Mp3, hold),
      encoder_(std::move(encoder)),
      staging_(new std::uint8_t[encoder_->chunk_bytes()]) {}

bool Mp3TrackEncoder::add(std::span<const std::uint8_t> samples) {
  while (!samples.empty()) {
    const std::size_t taken = std::min(samples.size(), encoder_->chunk_bytes() - staged_);
    std::memcpy(staging_.get() + staged_, samples.data(), taken);
    staged_ += taken;
    samples = samples.subspan(taken);
    if (staged_ == encoder_->chunk_bytes() && !encode_staged()) return false;
  }
  return true;
}

bool Mp3TrackEncoder::finish() {
  const std::size_t silence_bytes = encoder_->chunk_bytes() - staged_;
  std::memset(staging_.get() + staged_, 0, silence_bytes);
  if (!encode_staged()) return false;
  std::span<std::uint8_t> last;
  const std::ptrdiff_t produced = encoder_->flush(last);
  return write(produced, last) && write_info_frame(silence_bytes / kStereoSampleBytes);
}

bool Mp3TrackEncoder::encode_staged() {
  std::span<std::uint8_t> encoded;
  const std::ptrdiff_t produced =
      encoder_->encode({staging_.get(), encoder_->chunk_bytes()}, encoded);
  staged_ = 0;
  return write(produced, encoded);
}

bool Mp3TrackEncoder::write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes) {
  if (produced < 0) return output_.fail("the MP3 encoder failed");
  return output_.write(bytes);
}

// The first frame, which the Info frame replaces, starts the file.
bool Mp3TrackEncoder::write_info_frame(std::size_t added_silence) {
  std::span<std::uint8_t> frame;
  const std::ptrdiff_t produced = encoder_->info_frame(added_silence, frame);
  if (produced < 0) return output_.fail("the MP3 encoder's Info frame cannot tell the padding");
  if (frame.size() > output_.size()) {
    return output_.fail("the MP3 encoder's Info frame is larger than its first frame");
  }
  return output_.write_at(0, frame);
}

}  // namespace grelm::ripper
