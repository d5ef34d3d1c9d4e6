// Staging, encoding and writing of one track.
#include "grelmcore/ripper/track_encoder.h"

#include <algorithm>
#include <cstring>

#include "grelmcore/ripper/encoder_settings.h"

namespace grelm::ripper {

std::unique_ptr<TrackEncoder> TrackEncoder::create(const char* path,
                                                   const EncoderSettings& settings) {
  File file = File::create(path);
  if (!file.is_open()) return nullptr;
  auto encoder = make_encoder(settings);
  if (!encoder) return nullptr;
  return std::make_unique<TrackEncoder>(std::move(file), std::move(encoder));
}

std::unique_ptr<Mp3Encoder> TrackEncoder::make_encoder(const EncoderSettings& settings) {
  return Mp3Encoder::create(kbps_of_index(settings.bitrate), mode_of_index(settings.mode));
}

TrackEncoder::TrackEncoder(File file, std::unique_ptr<Mp3Encoder> encoder)
    : file_(std::move(file)),
      encoder_(std::move(encoder)),
      staging_(new std::uint8_t[encoder_->chunk_bytes()]) {}

bool TrackEncoder::add(std::span<const std::uint8_t> samples) {
  while (!samples.empty()) {
    const std::size_t taken = std::min(samples.size(), encoder_->chunk_bytes() - staged_);
    std::memcpy(staging_.get() + staged_, samples.data(), taken);
    staged_ += taken;
    samples = samples.subspan(taken);
    if (staged_ == encoder_->chunk_bytes() && !encode_staged()) return false;
  }
  return true;
}

bool TrackEncoder::finish() {
  std::memset(staging_.get() + staged_, 0, encoder_->chunk_bytes() - staged_);
  if (!encode_staged()) return false;
  std::span<std::uint8_t> last;
  const std::ptrdiff_t produced = encoder_->flush(last);
  return write(produced, last);
}

bool TrackEncoder::encode_staged() {
  std::span<std::uint8_t> encoded;
  const std::ptrdiff_t produced =
      encoder_->encode({staging_.get(), encoder_->chunk_bytes()}, encoded);
  staged_ = 0;
  return write(produced, encoded);
}

bool TrackEncoder::write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes) {
  if (produced < 0 || !file_.write_all_at(offset_, bytes)) return false;
  offset_ += bytes.size();
  return true;
}

}  // namespace grelm::ripper
