// One track's MP3 file as it is encoded: audio frames in pieces of any size, staged into chunks
// of one MP3 frame's samples; at the end a last chunk padded with silence (always encoded, a
// whole chunk of silence when the frames filled the chunks exactly) and the encoder's last
// frames. The file depends on the samples alone, not on how they were cut into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/mp3_encoder.h"

namespace grelm::ripper {

class TrackEncoder {
 public:
  // Creates the MP3 file (truncated) and the encoder for the settings; nothing when either
  // cannot be made (a file made before the encoder was refused stays, empty).
  static std::unique_ptr<TrackEncoder> create(const char* path, const EncoderSettings& settings);
  // The encoder of the settings, or nothing when it refuses them. Encoders set up tables that
  // all encoders share: set them all up before any of them encodes on another thread.
  static std::unique_ptr<Mp3Encoder> make_encoder(const EncoderSettings& settings);

  TrackEncoder(File file, std::unique_ptr<Mp3Encoder> encoder);

  // Encodes what fills whole chunks and writes it; false for an encoder error or a short write.
  bool add(std::span<const std::uint8_t> samples);
  // Encodes the last, padded chunk and flushes the encoder; false as for add.
  bool finish();

 private:
  bool encode_staged();
  bool write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes);

  File file_;
  std::uint64_t offset_ = 0;
  std::unique_ptr<Mp3Encoder> encoder_;
  std::unique_ptr<std::uint8_t[]> staging_;
  std::size_t staged_ = 0;
};

}  // namespace grelm::ripper
