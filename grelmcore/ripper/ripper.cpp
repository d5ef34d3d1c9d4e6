// gm_ripper and gm_ripper_drive: a range of audio frames read 32 at a time and encoded to one
// MP3 file on the caller's thread.
#include <algorithm>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/letter_address.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/track_encoder.h"

namespace grelm::ripper {
namespace {

bool encode_range(int handle, std::uint32_t start, std::uint32_t count, GmProgressProc progress,
                  TrackEncoder& track) {
  for (std::uint32_t done = 0; done < count; done += cd::kMaxFramesPerRead) {
    if (progress != nullptr && progress(done, count) == 0) return false;
    const std::uint32_t frames = std::min(cd::kMaxFramesPerRead, count - done);
    // A failed read is not encoded as if it had given these frames.
    if (!cd::read_frames(handle, start + done, frames)) return false;
    if (!track.add({cd::transfer_buffer().data, std::size_t{frames} * cd::kFrameSize})) {
      return false;
    }
  }
  return track.finish();
}

}  // namespace
}  // namespace grelm::ripper

int32_t gm_ripper(const DriveDescriptor* drive, uint32_t start, uint32_t count, const char* path,
                  GmProgressProc progress, const EncoderSettings* settings) {
  using namespace grelm;
  if (drive == nullptr || path == nullptr || settings == nullptr) return 0;
  const int handle = cd::open_drive(cd::target_of(*drive));
  if (handle == 0) return 0;
  const auto track = ripper::TrackEncoder::create(path, *settings);
  const bool ripped = track && ripper::encode_range(handle, start, count, progress, *track);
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
