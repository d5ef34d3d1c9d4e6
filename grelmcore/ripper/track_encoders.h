// The encoder of a track's file in the rip's format, started on its file.
#pragma once

#include <memory>
#include <string>

#include "grelmcore/common/file.h"
#include "grelmcore/ripper/audio_encoder.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/mp3_encoder.h"
#include "grelmcore/ripper/track_tags.h"

namespace grelm::ripper {

// Encodes into `file`, just created: MP3 with `mp3`, the encoder made for it beforehand (see
// Mp3TrackEncoder::make_encoder), without tags; FLAC and Opus with the tags. Nothing, with the
// reason, when the format's encoder refuses to start.
std::unique_ptr<AudioEncoder> start_track_encoder(AudioFormat format, File file,
                                                  std::unique_ptr<Mp3Encoder> mp3,
                                                  const TrackTags& tags, bool hold,
                                                  std::string& reason);

}  // namespace grelm::ripper
