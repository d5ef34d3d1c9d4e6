// One track's MP3 file as it is encoded: audio frames in pieces of any size, staged into chunks
// of one MP3 frame's samples; at the end a last chunk padded with silence (always encoded, a
// whole chunk of silence when the frames filled the chunks exactly) and the encoder's last
// frames; then the Info frame over the first frame, so that players drop the encoder's delay and
// all padding, that silence too, and the file decodes to the track's own length. The file
// depends on the samples alone, not on how they were cut into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/audio_encoder.h"
#include "grelmcore/ripper/mp3_encoder.h"

namespace grelm::ripper {

class Mp3TrackEncoder final : public AudioEncoder {
 public:
  // The encoder of the settings, or nothing when it refuses them. Encoders set up tables that
  // all encoders share: set them all up before any of them encodes on another thread.
  static std::unique_ptr<Mp3Encoder> make_encoder(const EncoderSettings& settings);

  // Encodes into `file`, an MP3 file just created, holding it as AudioEncoder tells.
  Mp3TrackEncoder(File file, std::unique_ptr<Mp3Encoder> encoder, bool hold = false);

  // Encodes what fills whole chunks and writes it.
  bool add(std::span<const std::uint8_t> samples) override;
  // Encodes the last, padded chunk, flushes the encoder and writes the Info frame.
  bool finish() override;

 private:
  bool encode_staged();
  bool write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes);
  bool write_info_frame(std::size_t added_silence);

  std::unique_ptr<Mp3Encoder> encoder_;
  std::unique_ptr<std::uint8_t[]> staging_;
  std::size_t staged_ = 0;
};

}  // namespace grelm::ripper
