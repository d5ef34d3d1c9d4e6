// Choosing the track encoder of a format.
#include "grelmcore/ripper/track_encoders.h"

#include "grelmcore/ripper/flac_track_encoder.h"
#include "grelmcore/ripper/mp3_track_encoder.h"
#include "grelmcore/ripper/opus_track_encoder.h"

namespace grelm::ripper {

std::unique_ptr<AudioEncoder> start_track_encoder(AudioFormat format, File file,
                                                  std::unique_ptr<Mp3Encoder> mp3,
                                                  const TrackTags& tags, bool hold,
                                                  std::string& reason) {
  switch (format) {
    case AudioFormat::Flac:
      return FlacTrackEncoder::create(std::move(file), tags, hold, reason);
    case AudioFormat::Opus:
      return OpusTrackEncoder::create(std::move(file), tags, hold, reason);
    case AudioFormat::Mp3:
      break;
  }
  return std::make_unique<Mp3TrackEncoder>(std::move(file), std::move(mp3), hold);
}

}  // namespace grelm::ripper
