// Ripping several tracks of one disc: the caller's thread reads the disc once, in order, and the
// tracks are encoded on worker threads at once, as many as encoders_for gives, in the rip's
// format. Every track's MP3 file is the file gm_ripper makes of that track alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/raw_toc.h"
#include "grelmcore/common/progress.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/accuraterip.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/track_tags.h"

namespace grelm::ripper {

struct TrackToRip {
  std::uint32_t start = 0;  // LBA
  std::uint32_t frames = 0;
  std::string path;
  TrackTags tags;  // for the formats that carry them
};

// How a rip makes its files beside the MP3 settings.
struct RipChoices {
  AudioFormat format = AudioFormat::Mp3;
  bool secure = false;  // every stretch read until two reads agree (secure_reader.h)
};

// What the reads of one track found.
struct TrackReading {
  TrackChecksums checksums;               // of the frames read, the whole track once it is read
  std::vector<std::uint32_t> suspicious;  // LBAs a secure rip confirmed with doubt
};

// The raw audio a rip reads ahead of its encoders, on any number of threads: about 25 minutes, so
// that on a fast drive about a dozen usual tracks are encoded side by side.
inline constexpr std::size_t kReadAheadBytes = std::size_t{256} << 20;

struct RipOutcome {
  std::size_t ripped = 0;              // tracks ripped whole, from the first on
  bool stopped = false;                // the progress callback answered 0
  std::string reason;                  // why track `ripped` was not, when there is one
  std::size_t most_read_ahead = 0;     // the most raw audio that was read and not yet encoded
  std::vector<TrackReading> readings;  // of the tracks read, in order, the failed one's too
  std::optional<std::vector<cd::Track>> toc;  // the disc's, when it could be read
  std::string drive_name;                     // its INQUIRY's vendor, product and revision
  bool c2_pointers = false;                   // a secure rip had the drive's C2 error pointers
  std::uint64_t frame_reads = 0;              // frames a secure rip asked the drive for
  std::vector<std::string> removed;           // the files of tracks not ripped whole, removed
};

// The tracks a rip of `tracks` on `threads` encodes side by side. `threads`, unless they are the
// `cores` this process may use, all of them: then more tracks than cores share the cores (up to
// 16), so that no core idles while the last of them wait for an encoder. One thread means one.
unsigned encoders_for(unsigned threads, unsigned cores, std::size_t tracks);

// Rips the tracks in order. Progress (frames encoded, frames of all tracks) is reported on the
// caller's thread before every read and while the last tracks are encoded; an answer of 0 stops
// the rip. The first track that fails or is stopped ends the rip: tracks after it are not
// ripped, and the files of those already begun are removed. The failed track's file stays as
// far as it was written, as gm_ripper leaves it, and the outcome tells why it failed.
// The frames read and not yet encoded never exceed `read_ahead` bytes, at least one read's.
RipOutcome rip_tracks(const DriveDescriptor& drive, std::span<const TrackToRip> tracks,
                      const EncoderSettings& settings, const RipChoices& choices, unsigned threads,
                      const Progress& progress, std::size_t read_ahead = kReadAheadBytes);

}  // namespace grelm::ripper
