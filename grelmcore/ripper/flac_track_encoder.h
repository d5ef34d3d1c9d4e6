// One track's FLAC file (libFLAC): lossless, compression level 8, with the encoder's own check
// that every frame decodes back to its samples, and the track's tags as Vorbis comments. The
// stream header is written again at the end with the sample count and the audio's MD5.
#pragma once

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "grelmcore/common/file.h"
#include "grelmcore/ripper/audio_encoder.h"
#include "grelmcore/ripper/track_tags.h"

namespace grelm::ripper {

class FlacTrackEncoder final : public AudioEncoder {
 public:
  // Encodes into `file`, just created, and writes the stream header. Nothing, with the reason,
  // when libFLAC refuses the settings or the header cannot be written.
  static std::unique_ptr<FlacTrackEncoder> create(File file, const TrackTags& tags, bool hold,
                                                  std::string& reason);
  ~FlacTrackEncoder() override;

  // Pieces of whole stereo samples.
  bool add(std::span<const std::uint8_t> samples) override;
  bool finish() override;

 private:
  FlacTrackEncoder(File file, bool hold);
  bool start(const TrackTags& tags);
  bool encoder_failed(const char* what);

  std::uint64_t position_ = 0;  // where libFLAC writes next
  FLAC__StreamEncoder* encoder_;
  FLAC__StreamMetadata* comments_ = nullptr;  // libFLAC reads it until the end
  std::vector<std::int32_t> samples_;

  friend class AudioEncoder;
  friend struct FlacTrackCallbacks;
};

}  // namespace grelm::ripper
