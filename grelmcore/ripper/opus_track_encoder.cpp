// libopusenc writing its Ogg pages through the track's output.
#include "grelmcore/ripper/opus_track_encoder.h"

#include <opus/opusenc.h>

#include "grelmcore/ripper/pcm_samples.h"

namespace grelm::ripper {
namespace {

constexpr opus_int32 kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kMonoOrStereoMapping = 0;
// opusenc's bit rate for a stereo track, complexity, sample depth and frame length, where libopus
// alone would take 120 kbit/s at complexity 9. The VBR stays libopus's constrained one, which
// holds near the rate where opusenc's free VBR spends less on easy passages and more on hard
// ones: noise keeps above 0.9 of its correlation with the track, where free VBR gives 0.89 to 0.93.
constexpr opus_int32 kBitsPerSecond = 96000;
constexpr opus_int32 kComplexity = 10;
constexpr opus_int32 kSampleBits = 16;

int set_rate_and_complexity(OggOpusEnc* encoder) {
  for (const int result :
       {ope_encoder_ctl(encoder, OPUS_SET_BITRATE(kBitsPerSecond)),
        ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(kComplexity)),
        ope_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(kSampleBits)),
        ope_encoder_ctl(encoder, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_20_MS))}) {
    if (result != OPE_OK) return result;
  }
  return OPE_OK;
}

}  // namespace

struct OpusTrackCallbacks {
  static int write(void* data, const unsigned char* bytes, opus_int32 length) {
    auto& self = *static_cast<OpusTrackEncoder*>(data);
    return self.output_.write({bytes, static_cast<std::size_t>(length)}) ? 0 : 1;
  }
  // The track's owner closes the file.
  static int close(void*) { return 0; }
};

std::unique_ptr<OpusTrackEncoder> OpusTrackEncoder::create(File file, const TrackTags& tags,
                                                           bool hold, std::string& reason) {
  return started(std::unique_ptr<OpusTrackEncoder>(new OpusTrackEncoder(std::move(file), hold)),
                 tags, reason);
}

OpusTrackEncoder::OpusTrackEncoder(File file, bool hold)
    : AudioEncoder(std::move(file), AudioFormat::Opus, hold) {}

OpusTrackEncoder::~OpusTrackEncoder() {
  if (encoder_ != nullptr) ope_encoder_destroy(encoder_);
}

bool OpusTrackEncoder::start(const TrackTags& tags) {
  const std::unique_ptr<OggOpusComments, void (*)(OggOpusComments*)> comments(
      ope_comments_create(), &ope_comments_destroy);
  if (!comments) return output_.fail("libopusenc could not make the comments");
  for (const auto& [name, value] : vorbis_comments(tags)) {
    if (const int error = ope_comments_add(comments.get(), name.c_str(), value.c_str());
        error != OPE_OK) {
      return encoder_failed(("adding the tag " + name).c_str(), error);
    }
  }
  static constexpr OpusEncCallbacks kCallbacks = {&OpusTrackCallbacks::write,
                                                  &OpusTrackCallbacks::close};
  int error = OPE_OK;
  // The encoder keeps its own copy of the comments.
  encoder_ = ope_encoder_create_callbacks(&kCallbacks, this, comments.get(), kSampleRate, kChannels,
                                          kMonoOrStereoMapping, &error);
  if (encoder_ == nullptr) return encoder_failed("starting the Opus stream", error);
  if (const int set = set_rate_and_complexity(encoder_); set != OPE_OK) {
    return encoder_failed("setting the bit rate and complexity", set);
  }
  return true;
}

bool OpusTrackEncoder::add(std::span<const std::uint8_t> samples) {
  if (samples.size() % kStereoSampleBytes != 0) {
    return output_.fail("the Opus encoder was given a piece of audio that ends inside a sample");
  }
  samples_.resize(samples.size() / 2);
  load_samples(samples, samples_.data());
  const int error = ope_encoder_write(encoder_, samples_.data(),
                                      static_cast<int>(samples.size() / kStereoSampleBytes));
  return error == OPE_OK || encoder_failed("encoding Opus", error);
}

bool OpusTrackEncoder::finish() {
  const int error = ope_encoder_drain(encoder_);
  return error == OPE_OK || encoder_failed("finishing the Opus stream", error);
}

// A short write has its own reason already; libopusenc's code tells any other failure.
bool OpusTrackEncoder::encoder_failed(const char* what, int error) {
  if (!output_.failure().empty()) return false;
  return output_.fail(std::string(what) + " failed: " + ope_strerror(error));
}

}  // namespace grelm::ripper
