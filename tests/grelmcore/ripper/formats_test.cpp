// A track's FLAC file decodes with the flac program to the very samples it was made of, its Opus
// file decodes with opusdec to the track's length and sounds like it, and mutagen reads the
// track's tags from both.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "facts/byte_order.h"
#include "grelmcore/ripper/encoder_settings.h"
#include "grelmcore/ripper/flac_track_encoder.h"
#include "grelmcore/ripper/opus_track_encoder.h"
#include "grelmcore/ripper/track_encoders.h"
#include "tests/grelmcore/ripper/peer_command.h"
#include "tests/grelmcore/test_image_files.h"

namespace grelm::ripper {
namespace {

using test::Bytes;
using testing::command_output;

constexpr std::size_t kSampleBytes = 4;
constexpr std::size_t kSamplesPerCdFrame = 588;

// Two tones, one a channel, with a little noise, so that neither channel is simple to predict.
Bytes music(std::size_t samples) {
  std::mt19937 noise(7);
  std::uniform_int_distribution<int> hiss(-200, 200);
  Bytes pcm(samples * kSampleBytes);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    const auto left = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t) + hiss(noise));
    const auto right =
        static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 1250 * t) + hiss(noise));
    store_le16(&pcm[kSampleBytes * i], static_cast<std::uint16_t>(left));
    store_le16(&pcm[kSampleBytes * i + 2], static_cast<std::uint16_t>(right));
  }
  return pcm;
}

const TrackTags kTags = {3, 12, "Déjà vu", "Die Ärzte", "Grüße aus Köln"};

std::unique_ptr<AudioEncoder> make(AudioFormat format, const std::string& path, bool hold,
                                   std::string& reason) {
  return start_track_encoder(format, File::create(path.c_str()), nullptr, kTags, hold, reason);
}

struct FormatCase {
  AudioFormat format;
  std::size_t samples;
  std::size_t piece_samples;  // the pieces the encoder is given
  bool hold;
};

std::string describe(const FormatCase& c) {
  return std::string(extension_of(c.format)) + std::to_string(c.samples) + "SamplesInPiecesOf" +
         std::to_string(c.piece_samples) + (c.hold ? "Held" : "");
}

void PrintTo(const FormatCase& c, std::ostream* out) { *out << describe(c); }

// Encodes the music into a file of the case's format at `path`.
void encode(const FormatCase& c, const Bytes& pcm, const std::string& path) {
  std::string reason;
  const std::unique_ptr<AudioEncoder> encoder = make(c.format, path, c.hold, reason);
  ASSERT_TRUE(encoder) << reason;
  const std::size_t piece = c.piece_samples * kSampleBytes;
  for (std::size_t at = 0; at < pcm.size(); at += piece) {
    ASSERT_TRUE(encoder->add(std::span(pcm).subspan(at, std::min(piece, pcm.size() - at))))
        << encoder->failure();
  }
  EXPECT_TRUE(encoder->finish()) << encoder->failure();
  EXPECT_TRUE(encoder->release()) << encoder->failure();
  EXPECT_TRUE(encoder->close()) << encoder->failure();
}

// What the peer command wrote to `raw`: raw 16-bit little-endian stereo.
Bytes decoded(const std::string& command, const std::string& raw) {
  const auto [ok, output] = command_output(command + " 2>&1");
  EXPECT_TRUE(ok) << output;
  Bytes bytes = test::read_file(raw);
  std::filesystem::remove(raw);
  return bytes;
}

// The best normalised correlation of the channels, the decoded audio starting up to 64 samples
// later than the original.
double correlation(const Bytes& original, const Bytes& decoded) {
  const std::size_t values = std::min(original.size(), decoded.size()) / 2;
  double best = -1;
  for (std::size_t lag = 0; lag <= 64 * 2 && lag < values; lag += 2) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i + lag < values; ++i) {
      const double a = static_cast<std::int16_t>(load_le16(&original[2 * i]));
      const double b = static_cast<std::int16_t>(load_le16(&decoded[2 * (i + lag)]));
      ab += a * b;
      aa += a * a;
      bb += b * b;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

// FLAC decodes to the very samples; Opus to the track's length and to audio like it.
void expect_decodes_to(AudioFormat format, const std::string& path, const Bytes& pcm) {
  const std::string raw = path + ".raw";
  if (format == AudioFormat::Flac) {
    EXPECT_TRUE(decoded("flac -d -s --force-raw-format --endian=little --sign=signed -o '" + raw +
                            "' '" + path + "'",
                        raw) == pcm)
        << "the decoded samples differ";
    return;
  }
  const std::size_t samples = pcm.size() / kSampleBytes;
  // At Opus's own rate the length is the track's, to a millisecond: 48 samples.
  const Bytes at_48k = decoded("opusdec --quiet --rate 48000 '" + path + "' '" + raw + "'", raw);
  EXPECT_NEAR(static_cast<double>(at_48k.size() / kSampleBytes),
              static_cast<double>(samples) * 48000 / 44100, 48);
  const Bytes at_44k = decoded("opusdec --quiet --rate 44100 '" + path + "' '" + raw + "'", raw);
  EXPECT_NEAR(static_cast<double>(at_44k.size() / kSampleBytes), static_cast<double>(samples), 44);
  EXPECT_GT(correlation(pcm, at_44k), 0.98);
}

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, TheFileDecodesToTheTrackAndCarriesItsTags) {
  const FormatCase& c = GetParam();
  test::ScratchDir dir;
  const std::string path = dir.file(std::string("track.") + extension_of(c.format));
  const Bytes pcm = music(c.samples);
  encode(c, pcm, path);
  expect_decodes_to(c.format, path, pcm);

  const auto [ok, tags] = command_output("mutagen-inspect '" + path + "'");
  ASSERT_TRUE(ok) << tags;
  for (const char* line : {"TITLE=Déjà vu", "ARTIST=Die Ärzte", "ALBUM=Grüße aus Köln",
                           "TRACKNUMBER=3", "TRACKTOTAL=12"}) {
    EXPECT_NE(tags.find(line), std::string::npos) << line << " missing from\n" << tags;
  }
}

// 225 audio frames are 3 s; one frame is the shortest track the ripper reads; 7 samples cut the
// pieces out of step with the encoders' blocks.
INSTANTIATE_TEST_SUITE_P(
    Tracks, Formats,
    ::testing::Values(FormatCase{AudioFormat::Flac, 225 * kSamplesPerCdFrame, 32 * 588, false},
                      FormatCase{AudioFormat::Flac, 225 * kSamplesPerCdFrame, 7, true},
                      FormatCase{AudioFormat::Flac, kSamplesPerCdFrame, 32 * 588, true},
                      FormatCase{AudioFormat::Opus, 225 * kSamplesPerCdFrame, 32 * 588, false},
                      FormatCase{AudioFormat::Opus, 225 * kSamplesPerCdFrame, 7, true},
                      FormatCase{AudioFormat::Opus, kSamplesPerCdFrame, 32 * 588, true}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return describe(param.param); });

// Tracks of both formats encoded on threads of their own at once, as a rip encodes them, each
// come out as they do alone.
TEST(FormatThreads, TracksEncodedSideBySide) {
  const FormatCase cases[] = {{AudioFormat::Flac, 60 * kSamplesPerCdFrame, 32 * 588, true},
                              {AudioFormat::Opus, 60 * kSamplesPerCdFrame, 32 * 588, true},
                              {AudioFormat::Flac, 50 * kSamplesPerCdFrame, 7, false},
                              {AudioFormat::Opus, 50 * kSamplesPerCdFrame, 7, false}};
  test::ScratchDir dir;
  std::vector<std::string> paths;
  std::vector<Bytes> tracks;
  for (const FormatCase& c : cases) {
    paths.push_back(dir.file(describe(c) + "." + extension_of(c.format)));
    tracks.push_back(music(c.samples));
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    threads.emplace_back([&, i] { encode(cases[i], tracks[i], paths[i]); });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    expect_decodes_to(cases[i].format, paths[i], tracks[i]);
  }
}

// Opus files are encoded at opusenc's bit rate for a stereo track, 96 kbit/s, as opusinfo reads
// it from the file's packets.
TEST(OpusRate, IsOpusencsNinetySixKbitPerSecond) {
  test::ScratchDir dir;
  const std::string path = dir.file("track.opus");
  const Bytes pcm = music(225 * kSamplesPerCdFrame);
  encode({AudioFormat::Opus, pcm.size() / kSampleBytes, 32 * 588, false}, pcm, path);
  const auto [ok, info] = command_output("opusinfo '" + path + "' 2>&1");
  ASSERT_TRUE(ok) << info;
  const std::string label = "w/o overhead: ";
  const std::size_t at = info.find(label);
  ASSERT_NE(at, std::string::npos) << info;
  const double kbps = std::stod(info.substr(at + label.size()));
  EXPECT_NEAR(kbps, 96, 4) << info;
}

// A file system that takes no bytes: the FLAC header fails at once, the held Opus file when it is
// released, each failure naming its cause.
TEST(FormatFailures, AFullDiskIsTheReason) {
  std::string reason;
  EXPECT_FALSE(FlacTrackEncoder::create(File::create("/dev/full"), kTags, false, reason));
  EXPECT_EQ(reason, "writing the FLAC file failed: No space left on device");

  const auto opus = OpusTrackEncoder::create(File::create("/dev/full"), kTags, true, reason);
  ASSERT_TRUE(opus) << reason;
  const Bytes pcm = music(kSamplesPerCdFrame);
  EXPECT_TRUE(opus->add(pcm));
  EXPECT_TRUE(opus->finish());
  EXPECT_FALSE(opus->release());
  EXPECT_EQ(opus->failure(), "writing the Opus file failed: No space left on device");
}

TEST(FormatNames, NameEachFormatAndItsFiles) {
  const std::pair<const char*, AudioFormat> names[] = {
      {"mp3", AudioFormat::Mp3}, {"flac", AudioFormat::Flac}, {"opus", AudioFormat::Opus}};
  for (const auto& [name, format] : names) {
    EXPECT_EQ(format_of_name(name), format) << name;
    EXPECT_STREQ(extension_of(format), name);
  }
}

TEST(FormatNames, OtherNamesAreNoFormat) {
  for (const char* name : {"FLAC", "ogg", "mp3 ", ""}) {
    EXPECT_EQ(format_of_name(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace grelm::ripper
