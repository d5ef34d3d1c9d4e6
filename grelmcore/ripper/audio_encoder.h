// The encoder of one track's file, whatever its format: CD audio, 44,100 Hz 16-bit stereo
// little-endian samples, in pieces of any size, then the end of the track. Every format writes
// through the track's output, which names the format in its failures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "grelmcore/common/file.h"
#include "grelmcore/ripper/encoded_output.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/track_tags.h"

namespace grelm::ripper {

class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // Encodes the samples and writes what the format makes of them; false for an encoder error or
  // a short write.
  virtual bool add(std::span<const std::uint8_t> samples) = 0;
  // Encodes the end of the track and completes the file's headers; false as for add.
  virtual bool finish() = 0;
  // Writes what a holding encoder kept in memory and writes directly from now on; false for a
  // short write.
  bool release() { return output_.release(); }
  // Closes the file; false when closing reports a late write failure.
  bool close() { return output_.close(); }

  // Why the last call failed.
  const std::string& failure() const { return output_.failure(); }

 protected:
  // Encodes into `file`, just created, a file of `format`, which failures name. A holding encoder
  // keeps what it encodes in memory until release(), so that tracks encoded side by side reach
  // the disk one after another.
  AudioEncoder(File file, AudioFormat format, bool hold)
      : output_(std::move(file), title_of(format), hold) {}

  // `encoder` once its start(tags), which a format whose stream header carries the tags has,
  // succeeded; else nothing, with the reason. The format befriends its base for start().
  template <class Encoder>
  static std::unique_ptr<Encoder> started(std::unique_ptr<Encoder> encoder, const TrackTags& tags,
                                          std::string& reason) {
    if (encoder->start(tags)) return encoder;
    reason = encoder->failure();
    return nullptr;
  }

  EncodedOutput output_;
};

}  // namespace grelm::ripper
