// libFLAC's stream encoder writing through the track's output, which it can seek back in.
#include "grelmcore/ripper/flac_track_encoder.h"

#include <FLAC/metadata.h>

#include "grelmcore/ripper/pcm_samples.h"

namespace grelm::ripper {
namespace {

constexpr unsigned kSampleRate = 44100;
constexpr unsigned kCompressionLevel = 8;

}  // namespace

struct FlacTrackCallbacks {
  static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                              size_t bytes, uint32_t, uint32_t, void* data) {
    auto& self = *static_cast<FlacTrackEncoder*>(data);
    if (!self.output_.write_at(self.position_, {buffer, bytes})) {
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    self.position_ += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                            void* data) {
    static_cast<FlacTrackEncoder*>(data)->position_ = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  }

  static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                            void* data) {
    *offset = static_cast<FlacTrackEncoder*>(data)->position_;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }
};

std::unique_ptr<FlacTrackEncoder> FlacTrackEncoder::create(File file, const TrackTags& tags,
                                                           bool hold, std::string& reason) {
  return started(std::unique_ptr<FlacTrackEncoder>(new FlacTrackEncoder(std::move(file), hold)),
                 tags, reason);
}

FlacTrackEncoder::FlacTrackEncoder(File file, bool hold)
    : AudioEncoder(std::move(file), AudioFormat::Flac, hold),
      encoder_(FLAC__stream_encoder_new()) {}

FlacTrackEncoder::~FlacTrackEncoder() {
  if (encoder_ != nullptr) FLAC__stream_encoder_delete(encoder_);
  if (comments_ != nullptr) FLAC__metadata_object_delete(comments_);
}

bool FlacTrackEncoder::start(const TrackTags& tags) {
  if (encoder_ == nullptr) return output_.fail("libFLAC could not make an encoder");
  comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
  if (comments_ == nullptr) return output_.fail("libFLAC could not make the Vorbis comments");
  for (const auto& [name, value] : vorbis_comments(tags)) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name.c_str(),
                                                                        value.c_str()) ||
        !FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, false)) {
      return output_.fail("libFLAC refused the tag " + name);
    }
  }
  // libFLAC writes in the stream the MD5 of the samples it was made of, which any decoder checks
  // the file against (flac -t). Its verify, decoding every frame again while encoding, stays off
  // as flac -8 leaves it.
  if (!FLAC__stream_encoder_set_channels(encoder_, 2) ||
      !FLAC__stream_encoder_set_bits_per_sample(encoder_, 16) ||
      !FLAC__stream_encoder_set_sample_rate(encoder_, kSampleRate) ||
      !FLAC__stream_encoder_set_compression_level(encoder_, kCompressionLevel) ||
      !FLAC__stream_encoder_set_metadata(encoder_, &comments_, 1)) {
    return output_.fail("libFLAC refused the encoder's settings");
  }
  const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
      encoder_, &FlacTrackCallbacks::write, &FlacTrackCallbacks::seek, &FlacTrackCallbacks::tell,
      nullptr, this);
  if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK) return true;
  if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) {
    return encoder_failed("starting the FLAC stream");
  }
  return output_.fail(std::string("libFLAC could not start the stream: ") +
                      FLAC__StreamEncoderInitStatusString[status]);
}

bool FlacTrackEncoder::add(std::span<const std::uint8_t> samples) {
  if (samples.size() % kStereoSampleBytes != 0) {
    return output_.fail("the FLAC encoder was given a piece of audio that ends inside a sample");
  }
  samples_.resize(samples.size() / 2);
  load_samples(samples, samples_.data());
  if (FLAC__stream_encoder_process_interleaved(
          encoder_, samples_.data(), static_cast<uint32_t>(samples.size() / kStereoSampleBytes))) {
    return true;
  }
  return encoder_failed("encoding FLAC");
}

bool FlacTrackEncoder::finish() {
  if (FLAC__stream_encoder_finish(encoder_)) return true;
  return encoder_failed("finishing the FLAC stream");
}

// A short write has its own reason already; the encoder's state tells any other failure.
bool FlacTrackEncoder::encoder_failed(const char* what) {
  const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder_);
  if (state == FLAC__STREAM_ENCODER_CLIENT_ERROR && !output_.failure().empty()) return false;
  return output_.fail(std::string(what) + " failed: " + FLAC__StreamEncoderStateString[state]);
}

}  // namespace grelm::ripper
