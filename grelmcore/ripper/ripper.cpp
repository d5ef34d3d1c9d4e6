// A range of audio frames read 32 at a time and encoded to one MP3 file on the job's thread (the
// track encoder stages the chunks, pads the last one with silence and adds the encoder's final
// frames).
#include "grelmcore/ripper/ripper.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/letter_address.h"
#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/mp3_track_encoder.h"

namespace grelm::ripper {
namespace {

bool encode_range(int handle, const RipRequest& request, Mp3TrackEncoder& track,
                  std::string& reason) {
  const std::uint32_t start = request.start;
  const std::uint32_t count = request.count;
  std::vector<std::uint8_t> frames_read(cd::kReadCapacity);
  for (std::uint32_t done = 0; done < count; done += cd::kMaxFramesPerRead) {
    if (!goes_on(request.progress, done, count)) {
      reason = kStopped;
      return false;
    }
    const std::uint32_t frames = std::min(cd::kMaxFramesPerRead, count - done);
    // A failed read is not encoded as if it had given these frames.
    if (!cd::read_frames(handle, start + done, frames, frames_read)) {
      reason = unreadable_frames(start + done, frames);
      return false;
    }
    if (!track.add({frames_read.data(), std::size_t{frames} * cd::kFrameSize})) {
      reason = track.failure();
      return false;
    }
  }
  if (track.finish()) return true;
  reason = track.failure();
  return false;
}

}  // namespace

std::string unreadable_frames(std::uint32_t first, std::uint32_t count) {
  return "frames " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
         " could not be read from the disc";
}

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
  } else if (auto encoder = Mp3TrackEncoder::make_encoder(*request.settings); !encoder) {
    reason = kEncoderRefused;
  } else {
    Mp3TrackEncoder track(std::move(file), std::move(encoder));
    ripped = encode_range(handle, request, track, reason);
    if (!track.close()) {
      reason = track.failure();
      ripped = false;
    }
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
