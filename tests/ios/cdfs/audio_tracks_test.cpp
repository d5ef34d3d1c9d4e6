// Audio discs as WAV files: which tracks are shown, the header's fields, and how byte ranges of a
// file map onto the header and onto whole frames.
#include "ios/cdfs/audio_tracks.h"

#include <gtest/gtest.h>

#include <vector>

#include "facts/byte_order.h"
#include "ios/cdfs/wav_header.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using platform::testing::case_name;

// A track of the table of contents; data tracks have the data bit of their control set.
cd::Track track(std::uint8_t number, std::uint32_t start, std::uint32_t frames, bool audio) {
  // The two control values differ just in bit 0x04, the data bit.
  return {number, static_cast<std::uint8_t>(audio ? 0x10 : 0x14), start, frames};
}

TEST(WavHeader, DescribesCdAudio) {
  // 75 frames of 2352 bytes are 176,400 bytes, one second of CD audio.
  const auto h = wav_header(2352 * 75);
  const auto tag = [&](std::size_t at) { return std::string(h.begin() + at, h.begin() + at + 4); };
  EXPECT_EQ(tag(0), "RIFF");
  // The RIFF size leaves out the 8 bytes of its own tag and size field: 44 - 8 = 36 header bytes
  // plus the data.
  EXPECT_EQ(load_le32(&h[4]), 36u + 2352 * 75);
  EXPECT_EQ(tag(8), "WAVE");
  EXPECT_EQ(tag(12), "fmt ");
  EXPECT_EQ(load_le32(&h[16]), 16u);
  EXPECT_EQ(load_le16(&h[20]), 1u);  // PCM
  EXPECT_EQ(load_le16(&h[22]), 2u);
  EXPECT_EQ(load_le32(&h[24]), 44100u);
  // 44,100 sample pairs a second times 4 bytes, the block size checked next: two channels of 16
  // bits.
  EXPECT_EQ(load_le32(&h[28]), 176400u);
  EXPECT_EQ(load_le16(&h[32]), 4u);
  EXPECT_EQ(load_le16(&h[34]), 16u);
  EXPECT_EQ(tag(36), "data");
  EXPECT_EQ(load_le32(&h[40]), 2352u * 75);
}

TEST(AudioTracks, ShowsAudioTracksInOrder) {
  // The entries are out of order on purpose. Left out are track 1 (data), track 3 (no frames), the
  // second track 2 (a repeated number), and tracks 0 and 100, which lie outside the range 1 to 99.
  const std::vector<cd::Track> toc = {track(2, 1000, 300, true),  track(1, 0, 1000, false),
                                      track(10, 5000, 75, true),  track(3, 1300, 0, true),
                                      track(2, 9000, 10, true),   track(0, 7000, 10, true),
                                      track(100, 8000, 10, true), track(4, 1300, 3700, true)};
  const AudioTracks tracks(toc);
  std::vector<std::string> names;
  for (const TrackFile& file : tracks.files()) names.push_back(file.name);
  // Files come in the order of track numbers, not of the table, and numbers below 10 get a leading
  // zero.
  EXPECT_EQ(names, (std::vector<std::string>{"Track02.wav", "Track04.wav", "Track10.wav"}));
  const TrackFile* two = tracks.find("Track02.wav");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->size, 44u + 300 * 2352);
  EXPECT_EQ(two->track.start, 1000u);
  EXPECT_EQ(tracks.find("Track01.wav"), nullptr);
}

TEST(AudioTracks, TrackTooLongForAWavFileIsCut) {
  // This many frames of 2352 bytes go far beyond what a 32-bit size field can hold.
  const AudioTracks tracks(std::vector<cd::Track>{track(1, 0, 0xFFFFFFFF, true)});
  ASSERT_EQ(tracks.files().size(), 1u);
  const std::uint64_t size = tracks.files()[0].size;
  EXPECT_LE(size - 8, 0xFFFFFFFFu);  // what the RIFF size field can say
  // The cut falls between two frames, so the file does not end in part of one.
  EXPECT_EQ((size - 44) % 2352, 0u);
}

// The expected values are, in order, the offset and count of header bytes, the first block and
// number of frames to fetch, the bytes to skip in the first frame and the data bytes to deliver.
struct RangeCase {
  std::string name;
  std::uint64_t offset;
  std::size_t size;
  WavRange expected;
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const RangeCase& row, std::ostream* out) { *out << row.name; }

class WavRangeTest : public ::testing::TestWithParam<RangeCase> {};

// Track of 10 frames from block 500: 44 + 23,520 bytes.
const cd::Track kTrack = track(1, 500, 10, true);

// The fields are compared one by one, so a failure shows which of them is off.
TEST_P(WavRangeTest, Maps) {
  const WavRange got = map_wav_range(kTrack, GetParam().offset, GetParam().size);
  const WavRange& want = GetParam().expected;
  EXPECT_EQ(got.header_offset, want.header_offset);
  EXPECT_EQ(got.header_count, want.header_count);
  EXPECT_EQ(got.first_frame, want.first_frame);
  EXPECT_EQ(got.frame_count, want.frame_count);
  EXPECT_EQ(got.skip, want.skip);
  EXPECT_EQ(got.data_count, want.data_count);
}

// In across_frames, data bytes 2000 to 2999 cross the frame end at 2352, so two frames are needed
// and 2000 bytes are skipped. In last_byte, 23,519 = 9 * 2352 + 2351 leads to block 509, and the
// 100 bytes asked for shrink to 1.
INSTANTIATE_TEST_SUITE_P(
    Ranges, WavRangeTest,
    ::testing::Values(RangeCase{"header_only", 0, 44, {0, 44, 0, 0, 0, 0}},
                      RangeCase{"inside_the_header", 10, 20, {10, 20, 0, 0, 0, 0}},
                      RangeCase{"header_and_first_frame", 0, 4096, {0, 44, 500, 2, 0, 4052}},
                      RangeCase{"one_whole_frame", 44, 2352, {0, 0, 500, 1, 0, 2352}},
                      RangeCase{"across_frames", 44 + 2000, 1000, {0, 0, 500, 2, 2000, 1000}},
                      RangeCase{"last_byte", 44 + 23519, 100, {0, 0, 509, 1, 2351, 1}},
                      RangeCase{"past_the_end", 44 + 23520, 100, {0, 0, 0, 0, 0, 0}},
                      RangeCase{"whole_file", 0, 1 << 20, {0, 44, 500, 10, 0, 23520}}),
    case_name<RangeCase>);

// Frames whose bytes say which block and position they are.
std::uint8_t frame_byte(std::uint32_t block, std::size_t at) {
  // Neighbouring blocks differ by 7 at the same position, so a frame taken from the wrong
  // neighbour shows. The sum wraps at 256.
  return static_cast<std::uint8_t>(block * 7 + at);
}

TEST(ReadWav, FetchesFramesInOneCall) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
  const ReadFrames frames = [&](std::uint32_t first, std::uint32_t count, std::uint8_t* out) {
    calls.emplace_back(first, count);
    for (std::uint32_t f = 0; f < count; ++f) {
      for (std::size_t k = 0; k < kFrameSize; ++k)
        out[f * kFrameSize + k] = frame_byte(first + f, k);
    }
    return true;
  };
  std::vector<std::uint8_t> out(5000);
  std::size_t done = 0;
  // From offset 40 come 4 header bytes and then 4996 data bytes. Two frames hold 4704 of these, so
  // a third is needed for the last 292.
  ASSERT_TRUE(read_wav(kTrack, 40, out, frames, done));
  ASSERT_EQ(done, 5000u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(500u, 3u));
  // The header must describe the whole track of 10 frames, not the part being read.
  const auto header = wav_header(23520);
  EXPECT_TRUE(std::equal(header.begin() + 40, header.end(), out.begin()));
  for (std::size_t k = 4; k < done; ++k) {
    const std::size_t data = k - 4;
    ASSERT_EQ(out[k],
              frame_byte(500 + static_cast<std::uint32_t>(data / kFrameSize), data % kFrameSize))
        << k;
  }
  calls.clear();
  std::vector<std::uint8_t> whole(2 * kFrameSize);
  // Starts one frame into the data and ends on a frame boundary, so blocks 501 and 502 are fetched
  // whole.
  ASSERT_TRUE(read_wav(kTrack, 44 + kFrameSize, whole, frames, done));
  EXPECT_EQ(done, whole.size());
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{501u, 2u}}));
  EXPECT_EQ(whole[0], frame_byte(501, 0));
}

TEST(ReadWav, FrameErrorsFailTheRead) {
  const ReadFrames failing = [](std::uint32_t, std::uint32_t, std::uint8_t*) { return false; };
  std::vector<std::uint8_t> out(100);
  // A value other than 0 shows that a failed read resets the count.
  std::size_t done = 7;
  EXPECT_FALSE(read_wav(kTrack, 0, out, failing, done));
  EXPECT_EQ(done, 0u);
  // The range ends with the header, so the failing frame reader does not matter.
  EXPECT_TRUE(read_wav(kTrack, 0, std::span(out).first(44), failing, done));  // header only
  EXPECT_EQ(done, 44u);
}

}  // namespace
}  // namespace grelm::cdfs
