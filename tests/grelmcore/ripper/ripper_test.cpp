// Ripping frames of emulated audio discs to MP3: the reads and progress calls, the chunks and
// the final silent chunk, the encoder settings in the frame headers, and failed reads.
#include <fstream>
#include <iterator>
#include <span>

#include "grelmcore/grelmcore.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/mp3_encoder.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"
#include "tests/grelmcore/ripper/mp3_frames.h"

namespace grelm::ripper {
namespace {

// Rips the same emulated disc in drive E under different ranges and settings, then reads the MP3
// back to check it. A test calls rip(), which passes record_progress to gm_ripper_drive; frames()
// then parses the file that rip() wrote. The callback is a plain function, so its calls land in
// this global, which SetUp clears before each test but not between two rips of one test. Expected
// frame counts come from running the encoder directly in frames_for_chunks, not from fixed
// numbers.
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_calls;

std::int32_t record_progress(std::uint32_t done, std::uint32_t total) {
  g_calls.emplace_back(done, total);
  return 1;
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// MP3 frames that the encoder gives for `chunks` chunks of silence and its flush.
std::size_t frames_for_chunks(std::size_t chunks) {
  // The same bit rate and mode as the default settings of rip(), so its counts can be compared
  // with a default rip.
  auto encoder = Mp3Encoder::create(128, ChannelMode::JointStereo);
  std::vector<std::uint8_t> all;
  std::vector<std::uint8_t> silence(encoder->chunk_bytes());
  std::span<std::uint8_t> out;
  for (std::size_t k = 0; k < chunks; ++k) {
    encoder->encode(silence, out);
    // The span is only a view that the next call sets anew, so its bytes are copied out at once.
    all.insert(all.end(), out.begin(), out.end());
  }
  // The encoder still holds frames after the last chunk; without the flush the count would fall
  // short.
  encoder->flush(out);
  all.insert(all.end(), out.begin(), out.end());
  return testing::mp3_frames(all)->size();
}

class RipperTest : public cd::testing::CdFixture {
 protected:
  void SetUp() override {
    g_calls.clear();
    // The tracks start at frames 0, 96 and 129, and the disc ends at 96 + 33 + 20 = 149.
    attach('E', {{"AUDIO", 96}, {"AUDIO", 33}, {"AUDIO", 20}});
    restart();
  }
  std::int32_t rip(std::uint32_t start, std::uint32_t count, EncoderSettings settings = {0, 8, 1}) {
    return gm_ripper_drive('E', start, count, mp3().c_str(), record_progress, &settings);
  }
  std::filesystem::path mp3() const { return folder() / "1.mp3"; }
  // A stream that does not parse gives an empty list after the failed expectation. An empty file
  // parses as no frames at all, so callers check for emptiness themselves.
  std::vector<testing::FrameHeader> frames() const {
    const auto parsed = testing::mp3_frames(file_bytes(mp3()));
    EXPECT_TRUE(parsed) << "not a layer III stream";
    return parsed.value_or(std::vector<testing::FrameHeader>{});
  }
};

TEST_F(RipperTest, ThirtyThreeFramesAreReadAsThirtyTwoAndOne) {
  ASSERT_EQ(rip(96, 33), 1);
  // Progress is told before each read with the frames done so far, so no call reports 33 of 33.
  EXPECT_EQ(g_calls, (decltype(g_calls){{0, 33}, {32, 33}}));
  EXPECT_FALSE(frames().empty());
}

// 96 frames of 2352 bytes are 225792 bytes, exactly 49 chunks of 4608, so the silent chunk is the
// fiftieth.
TEST_F(RipperTest, NinetySixFramesAreFiftyChunksWithTheLastSilent) {
  ASSERT_EQ(rip(0, 96), 1);
  EXPECT_EQ(g_calls, (decltype(g_calls){{0, 96}, {32, 96}, {64, 96}}));
  const std::size_t fifty = frames_for_chunks(50);
  // If 49 and 50 chunks gave equal counts, the check below could not tell whether the silent chunk
  // was written.
  ASSERT_NE(fifty, frames_for_chunks(49));
  EXPECT_EQ(frames().size(), fifty);
}

TEST_F(RipperTest, NoFramesGiveOneSilentChunkAndTheLastFrames) {
  ASSERT_EQ(rip(0, 0), 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(frames().size(), frames_for_chunks(1));
}

TEST_F(RipperTest, ARangePastTheLeadOutFails) {
  // 140 + 20 = 160 lies past the end at 149, while 140 + 9 ends exactly on it.
  EXPECT_EQ(rip(140, 20), 0);
  // The drive was closed: the next rip opens it.
  EXPECT_EQ(rip(140, 9), 1);
}

struct HeaderCase {
  EncoderSettings settings;
  int kbps;
  int mode;
};

class RipperHeaders : public RipperTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RipperHeaders, ShowTheBitRateModeAndOriginalBit) {
  ASSERT_EQ(rip(96, 10, GetParam().settings), 1);
  const auto headers = frames();
  ASSERT_FALSE(headers.empty());
  for (const testing::FrameHeader& header : headers) {
    ASSERT_EQ(header.kbps, GetParam().kbps);
    ASSERT_EQ(header.mode, GetParam().mode);
    ASSERT_TRUE(header.original);
    ASSERT_FALSE(header.copyright || header.crc || header.is_private);
  }
}

// The second setting is the bit rate index and the third the mode. Indices 14 and -1 fall back to
// 128 kbps, and modes 5 and -2 to joint stereo. Mode 2 also shows as 1, since the header has a
// single value for joint stereo.
INSTANTIATE_TEST_SUITE_P(
    Settings, RipperHeaders,
    ::testing::Values(HeaderCase{{0, 0, 0}, 32, 0}, HeaderCase{{0, 8, 1}, 128, 1},
                      HeaderCase{{1, 13, 3}, 320, 3}, HeaderCase{{0, 14, 2}, 128, 1},
                      HeaderCase{{0, -1, 5}, 128, 1}, HeaderCase{{0, 5, -2}, 80, 1}));

struct IndexCase {
  std::int32_t index;
  int kbps;
};

class BitrateIndices : public ::testing::TestWithParam<IndexCase> {};

TEST_P(BitrateIndices, MapToTheTable) {
  EXPECT_EQ(kbps_of_index(GetParam().index), GetParam().kbps);
}

INSTANTIATE_TEST_SUITE_P(Table, BitrateIndices,
                         ::testing::Values(IndexCase{0, 32}, IndexCase{1, 40}, IndexCase{4, 64},
                                           IndexCase{7, 112}, IndexCase{9, 160}, IndexCase{12, 256},
                                           IndexCase{13, 320}, IndexCase{14, 128},
                                           IndexCase{-1, 128}, IndexCase{1000, 128}));

TEST(ChannelModes, OutOfRangeMeansJointStereo) {
  EXPECT_EQ(mode_of_index(0), ChannelMode::Stereo);
  EXPECT_EQ(mode_of_index(2), ChannelMode::JointMidSide);
  EXPECT_EQ(mode_of_index(3), ChannelMode::Mono);
  EXPECT_EQ(mode_of_index(4), ChannelMode::JointStereo);
  EXPECT_EQ(mode_of_index(-1), ChannelMode::JointStereo);
}

TEST_F(RipperTest, AShortWriteFailsTheRip) {
  EncoderSettings settings{0, 8, 1};
  // On Linux /dev/full opens normally and refuses the data with "no space left", so the failure
  // comes from writing, not from creating the file.
  EXPECT_EQ(gm_ripper_drive('E', 0, 96, "/dev/full", nullptr, &settings), 0);
}

TEST_F(RipperTest, AFileThatCannotBeCreatedFailsAndFreesTheDrive) {
  EncoderSettings settings{0, 8, 1};
  EXPECT_EQ(gm_ripper_drive('E', 0, 10, (folder() / "no" / "such.mp3").c_str(), nullptr, &settings),
            0);
  // Ripping from the same drive again works only if the failed call let go of it.
  EXPECT_EQ(rip(0, 10), 1);
}

}  // namespace
}  // namespace grelm::ripper
