// The track folder of an audio disc and the mapping of WAV byte ranges onto frames.
#include "ios/cdfs/audio_tracks.h"

#include <algorithm>
#include <limits>

#include "ios/cdfs/wav_header.h"

namespace grelm::cdfs {
namespace {

// The frames a track's WAV file holds: no more than its size fields and block addresses allow.
std::uint32_t wav_frames(const cd::Track& track) {
  // The RIFF size field counts the file less its first 8 bytes, so the data and the rest of the
  // header must fit 32 bits together. With a 44-byte header and 2,352-byte frames that allows
  // 1,826,091 frames.
  constexpr std::uint32_t kMaxDataBytes =
      std::numeric_limits<std::uint32_t>::max() - (kWavHeaderSize - 8);
  // Keeps track.start plus any frame index of the file from wrapping.
  const std::uint32_t addressable = std::numeric_limits<std::uint32_t>::max() - track.start;
  return std::min({track.length, kMaxDataBytes / kFrameSize, addressable});
}

std::uint64_t wav_size(const cd::Track& track) {
  return kWavHeaderSize + std::uint64_t{wav_frames(track)} * kFrameSize;
}

std::string track_name(std::uint8_t number) {
  std::string name = "Track00.wav";
  // Overwrites the two zeros, so 7 gives Track07.wav; the number must have at most two digits.
  name[5] = static_cast<char>('0' + number / 10);
  name[6] = static_cast<char>('0' + number % 10);
  return name;
}

}  // namespace

AudioTracks::AudioTracks(std::span<const cd::Track> toc) {
  std::vector<cd::Track> tracks;
  for (const cd::Track& track : toc) {
    // Only accepted entries count as taken: the first usable entry of a number wins, and an
    // unusable one before it does not block it.
    const bool taken = std::any_of(tracks.begin(), tracks.end(),
                                   [&](const cd::Track& t) { return t.number == track.number; });
    if (track.audio() && track.number >= 1 && track.number <= cd::kLastTrackNumber &&
        wav_frames(track) > 0 && !taken) {
      tracks.push_back(track);
    }
  }
  std::sort(tracks.begin(), tracks.end(),
            [](const cd::Track& a, const cd::Track& b) { return a.number < b.number; });
  for (cd::Track track : tracks) {
    // Cutting the length again gives the same value, so sizes worked out later from this track
    // agree with the size stored here.
    track.length = wav_frames(track);
    files_.push_back({track_name(track.number), wav_size(track), track});
  }
}

const TrackFile* AudioTracks::find(std::string_view name) const {
  const auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const TrackFile& file) { return file.name == name; });
  return it == files_.end() ? nullptr : &*it;
}

// Splits a byte range into a header part and a run of whole frames that covers the data part. With
// a 44-byte header and 2,352-byte frames, 2,352 bytes from offset 2,400 are data bytes 2,356 to
// 4,707: frames 1 and 2 of the track, with 4 bytes to skip. A range at or past the end stays
// empty.
WavRange map_wav_range(const cd::Track& track, std::uint64_t offset, std::size_t size) {
  WavRange range;
  const std::uint64_t total = wav_size(track);
  if (offset >= total) return range;
  const std::uint64_t end = offset + std::min<std::uint64_t>(size, total - offset);
  if (offset < kWavHeaderSize) {
    range.header_offset = static_cast<std::size_t>(offset);
    range.header_count =
        static_cast<std::size_t>(std::min<std::uint64_t>(end, kWavHeaderSize) - offset);
  }
  // Past this point data_end is at least 1, so the subtraction for the last frame cannot wrap.
  if (end <= kWavHeaderSize) return range;
  const std::uint64_t data_begin = std::max<std::uint64_t>(offset, kWavHeaderSize) - kWavHeaderSize;
  const std::uint64_t data_end = end - kWavHeaderSize;
  const auto first = static_cast<std::uint32_t>(data_begin / kFrameSize);
  const auto last = static_cast<std::uint32_t>((data_end - 1) / kFrameSize);
  range.first_frame = track.start + first;
  range.frame_count = last - first + 1;
  range.skip = static_cast<std::size_t>(data_begin % kFrameSize);
  range.data_count = static_cast<std::size_t>(data_end - data_begin);
  return range;
}

// A range that runs over the end of the file is cut short and still succeeds, with the smaller
// count in done; from the end on that count is 0. When the frames cannot be read, done stays 0
// although header bytes may already be in the buffer.
bool read_wav(const cd::Track& track, std::uint64_t offset, std::span<std::uint8_t> out,
              const ReadFrames& read_frames, std::size_t& done) {
  done = 0;
  const WavRange range = map_wav_range(track, offset, out.size());
  if (range.header_count > 0) {
    // The header describes the whole track whatever part is asked for, and the cap in wav_frames()
    // keeps this product within 32 bits.
    const auto header = wav_header(wav_frames(track) * kFrameSize);
    std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(range.header_offset),
                range.header_count, out.begin());
  }
  if (range.data_count > 0) {
    const std::span<std::uint8_t> data = out.subspan(range.header_count, range.data_count);
    const std::size_t run = std::size_t{range.frame_count} * kFrameSize;
    // Whole frames go straight to the caller's buffer; partial ones through a scratch run.
    if (range.skip == 0 && run == data.size()) {
      if (!read_frames(range.first_frame, range.frame_count, data.data())) return false;
    } else {
      std::vector<std::uint8_t> frames(run);
      if (!read_frames(range.first_frame, range.frame_count, frames.data())) return false;
      std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(range.skip), data.size(),
                  data.begin());
    }
  }
  done = range.header_count + range.data_count;
  return true;
}

}  // namespace grelm::cdfs
