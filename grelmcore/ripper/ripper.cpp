// gm_ripper and gm_ripper_drive: a range of audio frames read 32 at a time, staged into chunks
// of one MP3 frame's samples and encoded, with a last chunk padded with silence and the
// encoder's final frames.
#include "grelmcore/ripper/ripper.h"

#include <algorithm>
#include <cerrno>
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

constexpr char kStopped[] = "stopped";

// The MP3 file as the encoder fills it; every write must reach the file whole.
class Mp3Output {
 public:
  Mp3Output(File file, std::string& reason) : file_(std::move(file)), reason_(reason) {}
  // Writes what one encoder call produced; false, with the reason, for an encoder error or a
  // short write.
  bool write(std::ptrdiff_t produced, std::span<const std::uint8_t> bytes) {
    if (produced < 0) {
      reason_ = "the MP3 encoder failed";
      return false;
    }
    errno = 0;
    if (!file_.write_all_at(offset_, bytes)) {
      reason_ = std::string("writing the MP3 file failed: ") +
                (errno != 0 ? std::strerror(errno) : "the file system took no more bytes");
      return false;
    }
    offset_ += bytes.size();
    return true;
  }
  // Closes the file; false, with the reason, when closing reports a late write failure.
  bool close() {
    if (file_.close()) return true;
    reason_ = std::string("writing the MP3 file failed: ") + std::strerror(errno);
    return false;
  }

 private:
  File file_;
  std::uint64_t offset_ = 0;
  std::string& reason_;
};

// Encodes one chunk and writes its MP3 bytes.
bool encode_chunk(Mp3Encoder& encoder, std::span<const std::uint8_t> chunk, Mp3Output& output) {
  std::span<std::uint8_t> encoded;
  const std::ptrdiff_t produced = encoder.encode(chunk, encoded);
  return output.write(produced, encoded);
}

bool encode_range(int handle, const RipRequest& request, Mp3Encoder& encoder, Mp3Output& output,
                  std::string& reason) {
  const std::unique_ptr<std::uint8_t[]> staging(new std::uint8_t[encoder.chunk_bytes()]);
  std::size_t staged = 0;
  const std::uint32_t start = request.start;
  const std::uint32_t count = request.count;
  for (std::uint32_t done = 0; done < count; done += cd::kMaxFramesPerRead) {
    if (request.progress != nullptr && request.progress(done, count) == 0) {
      reason = kStopped;
      return false;
    }
    const std::uint32_t frames = std::min(cd::kMaxFramesPerRead, count - done);
    // A failed read is not encoded as if it had given these frames.
    if (!cd::read_frames(handle, start + done, frames)) {
      reason = "frames " + std::to_string(start + done) + " to " +
               std::to_string(start + done + frames - 1) + " could not be read from the disc";
      return false;
    }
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

bool rip(const DriveDescriptor& drive, const RipRequest& request, std::string& reason) {
  if (request.path == nullptr || request.settings == nullptr) {
    reason = "no MP3 path or settings were given";
    return false;
  }
  const int handle = cd::open_drive(cd::target_of(drive));
  if (handle == 0) {
    reason = "the drive cannot be opened";
    return false;
  }
  bool ripped = false;
  if (File file = File::create(request.path); !file.is_open()) {
    reason = std::string("cannot create the MP3 file: ") + std::strerror(errno);
  } else {
    Mp3Output output(std::move(file), reason);
    const auto encoder = Mp3Encoder::create(kbps_of_index(request.settings->bitrate),
                                            mode_of_index(request.settings->mode));
    if (!encoder) {
      reason = "the MP3 encoder refused the settings";
    } else {
      ripped = encode_range(handle, request, *encoder, output, reason);
      std::span<std::uint8_t> last;
      const std::ptrdiff_t produced = ripped ? encoder->flush(last) : 0;
      ripped = ripped && output.write(produced, last);
    }
    ripped = output.close() && ripped;
  }
  cd::close_drive(handle);
  return ripped;
}

bool rip_letter(std::int32_t letter_code, const RipRequest& request, std::string& reason) {
  const auto letter = platform::DriveLetter::from_code(letter_code);
  DriveDescriptor drive{};
  if (!letter || !cd::address_of_letter(*letter, drive)) {
    reason = "the drive cannot be identified";
    return false;
  }
  return rip(drive, request, reason);
}

}  // namespace grelm::ripper

int32_t gm_ripper(const DriveDescriptor* drive, uint32_t start, uint32_t count, const char* path,
                  GmProgressProc progress, const EncoderSettings* settings) {
  if (drive == nullptr) return 0;
  std::string reason;
  return grelm::ripper::rip(*drive, {start, count, path, progress, settings}, reason) ? 1 : 0;
}

int32_t gm_ripper_drive(int32_t letter, uint32_t start, uint32_t count, const char* path,
                        GmProgressProc progress, const EncoderSettings* settings) {
  std::string reason;
  return grelm::ripper::rip_letter(letter, {start, count, path, progress, settings}, reason) ? 1
                                                                                             : 0;
}
