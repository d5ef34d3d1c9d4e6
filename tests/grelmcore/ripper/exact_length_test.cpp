// A track's MP3 file decodes to the track's own length: the Info frame before the audio tells
// players the encoder delay and all padding, the ripper's own silence after the audio too. The
// lengths come from mpg123 and the Info frame as mutagen reads it.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>
#include <string>

#include "facts/byte_order.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/info_frame.h"
#include "grelmcore/ripper/mp3_track_encoder.h"
#include "tests/grelmcore/ripper/peer_command.h"
#include "tests/grelmcore/test_image_files.h"

namespace grelm::ripper {
namespace {

using test::Bytes;
using testing::command_output;

constexpr std::size_t kCdFrameBytes = 2352;
constexpr std::size_t kSamplesPerCdFrame = 588;

// A 1 kHz tone of `cd_frames` audio frames, stereo 16-bit little-endian.
Bytes tone(std::size_t cd_frames) {
  Bytes pcm(cd_frames * kCdFrameBytes);
  for (std::size_t i = 0; i < cd_frames * kSamplesPerCdFrame; ++i) {
    const auto value = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * i / 44100.0)));
    store_le16(&pcm[4 * i], value);
    store_le16(&pcm[4 * i + 2], value);
  }
  return pcm;
}

struct Decoded {
  std::uint32_t rate = 0;
  std::size_t samples = 0;
};

// What mpg123 decodes the file to, both channels mixed into one.
Decoded decode(const test::ScratchDir& dir, const std::string& mp3) {
  const std::string wav = dir.file("decoded.wav");
  const auto [ok, output] = command_output("mpg123 -q -m -w '" + wav + "' '" + mp3 + "' 2>&1");
  EXPECT_TRUE(ok) << output;
  const Bytes bytes = test::read_file(wav);
  Decoded decoded;
  // RIFF chunks after the 12-byte file header; the format chunk tells the rate.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = load_le32(&bytes[at + 4]);
    if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "fmt ")) {
      decoded.rate = load_le32(&bytes[at + 12]);
    } else if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "data")) {
      decoded.samples = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
    }
    at += 8 + size + (size & 1);
  }
  return decoded;
}

struct LengthCase {
  int kbps;
  ChannelMode mode;
  std::uint32_t rate;  // the stream's rate, as the lame program chooses it for the bit rate
  std::size_t cd_frames;
  bool hold;
};

class ExactLength : public ::testing::TestWithParam<LengthCase> {};

std::string describe(const LengthCase& c) {
  static constexpr const char* kModes[] = {"Stereo", "JointStereo", "JointMidSide", "Mono"};
  return std::to_string(c.kbps) + "kbps" + kModes[static_cast<int>(c.mode)] +
         std::to_string(c.cd_frames) + "Frames" + (c.hold ? "Held" : "");
}

void PrintTo(const LengthCase& c, std::ostream* out) { *out << describe(c); }

std::string case_name(const ::testing::TestParamInfo<LengthCase>& info) {
  return describe(info.param);
}

TEST_P(ExactLength, TheTrackDecodesToItsOwnLength) {
  const LengthCase& c = GetParam();
  test::ScratchDir dir;
  const std::string mp3 = dir.file("track.mp3");
  auto encoder = Mp3Encoder::create(c.kbps, c.mode);
  ASSERT_TRUE(encoder);
  Mp3TrackEncoder track(File::create(mp3.c_str()), std::move(encoder), c.hold);
  const Bytes pcm = tone(c.cd_frames);
  // In reads of 32 audio frames, as the ripper reads the disc.
  for (std::size_t at = 0; at < pcm.size(); at += 32 * kCdFrameBytes) {
    ASSERT_TRUE(
        track.add(std::span(pcm).subspan(at, std::min(32 * kCdFrameBytes, pcm.size() - at))));
  }
  ASSERT_TRUE(track.finish()) << track.failure();
  ASSERT_TRUE(track.release()) << track.failure();
  ASSERT_TRUE(track.close()) << track.failure();

  const Decoded decoded = decode(dir, mp3);
  ASSERT_EQ(decoded.rate, c.rate);
  const double want = static_cast<double>(c.cd_frames * kSamplesPerCdFrame) * c.rate / 44100.0;
  EXPECT_NEAR(static_cast<double>(decoded.samples), want, c.rate / 1000.0)
      << "decodes to " << decoded.samples << " samples at " << c.rate << " Hz";

  const auto [ok, info] = command_output("mutagen-inspect '" + mp3 + "'");
  ASSERT_TRUE(ok) << info;
  EXPECT_NE(info.find("CBR, LAME"), std::string::npos) << info;
}

// 225 audio frames are 3.000 s, 132,300 samples, no whole number of chunks; 98 are 57,624
// samples, 100 MPEG-2 chunks of 576 and 50.02 MPEG-1 chunks; 96 are exactly 49 MPEG-1 chunks,
// so the silence after them is a whole chunk.
INSTANTIATE_TEST_SUITE_P(
    Settings, ExactLength,
    ::testing::Values(LengthCase{128, ChannelMode::JointStereo, 44100, 225, false},
                      LengthCase{128, ChannelMode::Stereo, 44100, 96, false},
                      LengthCase{320, ChannelMode::JointMidSide, 44100, 225, true},
                      LengthCase{192, ChannelMode::Mono, 44100, 96, true},
                      LengthCase{64, ChannelMode::Mono, 44100, 225, false},
                      LengthCase{80, ChannelMode::JointStereo, 32000, 225, false},
                      LengthCase{48, ChannelMode::Mono, 32000, 98, true},
                      LengthCase{64, ChannelMode::Stereo, 24000, 225, false},
                      LengthCase{64, ChannelMode::JointMidSide, 24000, 98, true},
                      LengthCase{40, ChannelMode::JointStereo, 16000, 225, false}),
    case_name);

// The CRC-16 check value of "123456789" (reflected polynomial 0xA001, initial 0).
TEST(LameTagCrc, GivesTheCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(lame_tag_crc16({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            0xBB3D);
}

// The Info frame as LAME itself makes it, with its own padding and CRC, for 3 s of silence at
// 128 kbit/s: 417 bytes at 44,100 Hz.
class LameFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    lame_global_flags* flags = lame_init();
    ASSERT_NE(flags, nullptr);
    lame_set_in_samplerate(flags, 44100);
    lame_set_num_channels(flags, 2);
    lame_set_brate(flags, 128);
    lame_set_bWriteVbrTag(flags, 1);
    ASSERT_GE(lame_init_params(flags), 0);
    std::vector<short> silence(2 * 132300);
    std::vector<unsigned char> mp3(200000);
    const int encoded = lame_encode_buffer_interleaved(flags, silence.data(), 132300, mp3.data(),
                                                       static_cast<int>(mp3.size()));
    const int flushed = lame_encode_flush(flags, mp3.data() + encoded, 10000);
    frame.resize(2000);
    frame.resize(lame_get_lametag_frame(flags, frame.data(), frame.size()));
    lame_close(flags);
    ASSERT_GT(encoded + flushed, 0);
    ASSERT_EQ(frame.size(), 417u);
    extension = 4 + 32 + 120;  // header, side information, "Info" with all four fields
    ASSERT_EQ(std::string(frame.begin() + extension, frame.begin() + extension + 4), "LAME");
  }
  std::uint16_t padding() const { return load_be16(&frame[extension + 22]) & 0xFFF; }
  Bytes frame;
  std::size_t extension = 0;
};

TEST_F(LameFrame, NoAddedPaddingKeepsItsBytes) {
  const Bytes original = frame;
  ASSERT_TRUE(add_padding(frame, 0));
  EXPECT_EQ(frame, original);
}

TEST_F(LameFrame, AddedPaddingChangesOnlyThePaddingAndTheCrc) {
  Bytes original = frame;
  const std::uint16_t before = padding();
  ASSERT_TRUE(add_padding(frame, 1000));
  EXPECT_EQ(padding(), before + 1000);
  EXPECT_EQ(frame[extension + 21], original[extension + 21]);  // the delay stays
  for (std::size_t at : {extension + 22, extension + 23, extension + 34, extension + 35}) {
    original[at] = frame[at];
  }
  EXPECT_EQ(frame, original);
  EXPECT_FALSE(add_padding(frame, 4096 - padding())) << "the padding has 12 bits";
}

TEST(InfoFrame, AFrameWithoutTheExtensionIsLeftAlone) {
  Bytes frame(417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  const Bytes original = frame;
  EXPECT_FALSE(add_padding(frame, 10));
  EXPECT_EQ(frame, original);
}

}  // namespace
}  // namespace grelm::ripper
