// gm_ripper and gm_ripper_drive: a range of audio frames read 32 at a time, staged into chunks
// of one MP3 frame's samples and encoded, with a last chunk padded with silence and the
// encoder's final frames.
#include <algorithm>
#include <cstring>
#include <memory>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/letter_address.h"
#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/mp3_encoder.h"

namespace grelm::ripper {
namespace {

// The MP3 file as the encoder fills it; every write must reach the file whole.
class Mp3Output {
 public:
  explicit Mp3Output(File file) : file_(std::move(file)) {}
  // Writes what one encoder call produced; false for an encoder error or a short write.
  bool write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes) {
    if (produced < 0 || !file_.write_all_at(offset_, bytes)) return false;
    offset_ += bytes.size();
    return true;
  }

 private:
  File file_;
  std::uint64_t offset_ = 0;
};

// Encodes one chunk and writes its MP3 bytes.
bool encode_chunk(Mp3Encoder& encoder, std::span<const std::uint8_t> chunk, Mp3Output& output) {
  std::span<std::uint8_t> encoded;
  const std::ptrdiff_t produced = encoder.encode(chunk, encoded);
  return output.write(produced, encoded);
}

bool encode_range(int handle, std::uint32_t start, std::uint32_t count, GmProgressProc progress,
                  Mp3Encoder& encoder, Mp3Output& output) {
  const std::unique_ptr<std::uint8_t[]> staging(new std::uint8_t[encoder.chunk_bytes()]);
  std::size_t staged = 0;
  for (std::uint32_t done = 0; done < count; done += cd::kMaxFramesPerRead) {
    if (progress != nullptr && progress(done, count) == 0) return false;
    const std::uint32_t frames = std::min(cd::kMaxFramesPerRead, count - done);
    // A failed read is not encoded as if it had given these frames.
    if (!cd::read_frames(handle, start + done, frames)) return false;
    const std::uint8_t* bytes = cd::transfer_buffer().data;
    std::size_t left = std::size_t{frames} * cd::kFrameSize;
    while (left > 0) {
      const std::size_t taken = std::min(left, encoder.chunk_bytes() - staged);
      std::memcpy(staging.get() + staged, bytes, taken);
      staged += taken;
      bytes += taken;
      left -= taken;
      if (staged == encoder.chunk_bytes()) {
        if (!encode_chunk(encoder, {staging.get(), staged}, output)) return false;
        staged = 0;
      }
    }
  }
  // The last chunk is always encoded, a whole chunk of silence when the frames filled the
  // staging buffer exactly.
  std::memset(staging.get() + staged, 0, encoder.chunk_bytes() - staged);
  return encode_chunk(encoder, {staging.get(), encoder.chunk_bytes()}, output);
}

}  // namespace
}  // namespace grelm::ripper

int32_t gm_ripper(const DriveDescriptor* drive, uint32_t start, uint32_t count, const char* path,
                  GmProgressProc progress, const EncoderSettings* settings) {
  using namespace grelm;
  if (drive == nullptr || path == nullptr || settings == nullptr) return 0;
  const int handle = cd::open_drive(cd::target_of(*drive));
  if (handle == 0) return 0;
  bool ripped = false;
  if (File file = File::create(path); file.is_open()) {
    ripper::Mp3Output output(std::move(file));
    const auto encoder = ripper::Mp3Encoder::create(ripper::kbps_of_index(settings->bitrate),
                                                    ripper::mode_of_index(settings->mode));
    if (encoder) {
      ripped = ripper::encode_range(handle, start, count, progress, *encoder, output);
      std::span<std::uint8_t> last;
      const std::ptrdiff_t produced = ripped ? encoder->flush(last) : 0;
      ripped = ripped && output.write(produced, last);
    }
  }
  cd::close_drive(handle);
  return ripped ? 1 : 0;
}

int32_t gm_ripper_drive(int32_t letter_code, uint32_t start, uint32_t count, const char* path,
                        GmProgressProc progress, const EncoderSettings* settings) {
  const auto letter = grelm::platform::DriveLetter::from_code(letter_code);
  DriveDescriptor drive{};
  if (!letter || !grelm::cd::address_of_letter(*letter, drive)) return 0;
  return gm_ripper(&drive, start, count, path, progress, settings);
}
