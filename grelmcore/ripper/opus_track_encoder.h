// One track's Ogg Opus file (libopusenc, its own choice of bit rate): the 44,100 Hz samples are
// resampled by libopusenc to Opus's 48 kHz, the track's tags are Vorbis comments in the comment
// header, and the last page's position ends the decoded audio at the track's own length.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "grelmcore/common/file.h"
#include "grelmcore/ripper/audio_encoder.h"
#include "grelmcore/ripper/track_tags.h"

struct OggOpusEnc;

namespace grelm::ripper {

class OpusTrackEncoder final : public AudioEncoder {
 public:
  // Encodes into `file`, just created. Nothing, with the reason, when libopusenc refuses.
  static std::unique_ptr<OpusTrackEncoder> create(File file, const TrackTags& tags, bool hold,
                                                  std::string& reason);
  ~OpusTrackEncoder() override;

  // Pieces of whole stereo samples.
  bool add(std::span<const std::uint8_t> samples) override;
  bool finish() override;

 private:
  OpusTrackEncoder(File file, bool hold);
  bool start(const TrackTags& tags);
  bool encoder_failed(const char* what, int error);

  OggOpusEnc* encoder_ = nullptr;
  std::vector<std::int16_t> samples_;

  friend class AudioEncoder;
  friend struct OpusTrackCallbacks;
};

}  // namespace grelm::ripper
