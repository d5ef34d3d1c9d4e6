// grelm info: every header field as pack wrote it, and the table of contents of audio images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>

#include "tests/tools/audio_image.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/sample_data.h"

namespace grelm::cli_test {
namespace {

// Options and input for pack, then the text that info must show for each field.
struct HeaderCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;  // standard input, for --password
  std::string title;
  std::string maker;
  std::string format;
  std::string is_protected;
  std::string compression;
};

// Prints the case by its name in GoogleTest's messages; the default would be the bytes of the
// struct.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class InfoFieldsTest : public CliTest, public ::testing::WithParamInterface<HeaderCase> {};

// Goes the whole way round: pack writes the header from the options, info reads it back from the
// file, and field() picks one value out of the printed text.
TEST_P(InfoFieldsTest, ShowsWhatPackWrote) {
  const HeaderCase& c = GetParam();
  pack(sample_sectors(Content::Mixed, 40), "disc.gmd", c.options, c.input);
  const std::string out = info("disc.gmd");
  EXPECT_EQ(field(out, "Title"), c.title);
  EXPECT_EQ(field(out, "Maker"), c.maker);
  EXPECT_EQ(field(out, "Format"), c.format);
  EXPECT_EQ(field(out, "Protected"), c.is_protected);
  EXPECT_EQ(field(out, "Compression"), c.compression);
  // This also rules out the "Tracks" field and the heading of the track table, which both contain
  // the word.
  EXPECT_EQ(out.find("Track"), std::string::npos) << "only audio images have tracks";
}

// A text may fill all 16 bytes: "Sixteen bytes!!!" is kept whole, while "A title that goes on"
// ends after its 16th byte as "A title that goe". An empty title or maker shows the same default
// as one not given. Escape and tab each become "?", so a title cannot send control sequences to
// the terminal.
INSTANTIATE_TEST_SUITE_P(
    Options, InfoFieldsTest,
    ::testing::Values(
        HeaderCase{"Defaults", {}, "", "No title", "Grelm CD 2002", "Data", "no", "no"},
        HeaderCase{"EmptyTitleAndMaker",
                   {"--title", "", "--maker="},
                   "",
                   "No title",
                   "Grelm CD 2002",
                   "Data",
                   "no",
                   "no"},
        HeaderCase{"TextsOf16BytesKept",
                   {"--title", "Sixteen bytes!!!", "--maker", "Exactly 16 bytes"},
                   "",
                   "Sixteen bytes!!!",
                   "Exactly 16 bytes",
                   "Data",
                   "no",
                   "no"},
        HeaderCase{"LongTextsCutTo16Bytes",
                   {"--title=A title that goes on", "--maker", "A maker with a long name"},
                   "",
                   "A title that goe",
                   "A maker with a l",
                   "Data",
                   "no",
                   "no"},
        HeaderCase{"ControlBytesNotPrinted",
                   {"--title", "Bad\x1b[2J\ttitle"},
                   "",
                   "Bad?[2J?title",
                   "Grelm CD 2002",
                   "Data",
                   "no",
                   "no"},
        HeaderCase{"VideoCompressed",
                   {"--type", "video", "--compress"},
                   "",
                   "No title",
                   "Grelm CD 2002",
                   "Video",
                   "no",
                   "yes"},
        HeaderCase{"DataProtected",
                   {"--type", "data", "--password", "--title", "Locked"},
                   "s3cret\n",
                   "Locked",
                   "Grelm CD 2002",
                   "Data",
                   "yes",
                   "no"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, InfoDateIsThePackingTimeInLocalTime) {
  // Taken just before and just after packing, so the date in the header must lie between the two.
  // All three are in whole seconds, and the bounds are inclusive because packing may start and end
  // within the same second.
  const std::time_t before = std::time(nullptr);
  pack(sample_sectors(Content::Text, 1), "disc.gmd");
  const std::time_t after = std::time(nullptr);

  // Zeroed first, since strptime sets only the members its format names.
  std::tm shown{};
  ASSERT_NE(strptime(field(info("disc.gmd"), "Date").c_str(), "%Y-%m-%d %H:%M:%S", &shown),
            nullptr);
  // Lets mktime work out whether daylight saving time applies. The 0 left by the zeroing would
  // mean standard time and put the result an hour off in summer.
  shown.tm_isdst = -1;
  const std::time_t when = std::mktime(&shown);
  EXPECT_GE(when, before);
  EXPECT_LE(when, after);
}

TEST_F(CliTest, InfoListsTheTracksOfAnAudioImage) {
  write_audio_image(path("audio.gmd"));
  const std::string out = info("audio.gmd");
  EXPECT_EQ(field(out, "Title"), "Audio disc");
  EXPECT_EQ(field(out, "Format"), "Audio");
  EXPECT_EQ(field(out, "Compression"), "yes");
  // The first and last track number from the table; the two rows below belong to them.
  EXPECT_EQ(field(out, "Tracks"), "1 to 2");
  // Number, start LBA, length, start MSF (two seconds of lead-in added), length MSF, control.
  EXPECT_NE(out.find("      1          0         40  00:02:00  00:00:40  0x10\n"),
            std::string::npos)
      << out;
  // Track 2 starts where the 40 sectors of track 1 end. At 75 frames a second, LBA 40 plus the 150
  // frames of lead-in is 190, which is 2 seconds and 40 frames, or 00:02:40. The length of 30
  // sectors gets no lead-in and is 00:00:30.
  EXPECT_NE(out.find("      2         40         30  00:02:40  00:00:30  0x10\n"),
            std::string::npos)
      << out;
}

TEST_F(CliTest, InfoListsNoTracksOfATableThatAnnouncesMoreThanItHolds) {
  // The header's table has room for 99 tracks and the lead-out.
  write_audio_image(path("audio.gmd"), 150);
  const std::string out = info("audio.gmd");
  // The range is still shown as the table announces it, although 150 is more than the 99 tracks
  // there is room for.
  EXPECT_EQ(field(out, "Tracks"), "1 to 150");
  EXPECT_NE(out.find("The table announces more tracks than it holds; none is listed.\n"),
            std::string::npos)
      << out;
  // Not even the heading of the track table may appear, so no row is read from beyond the table's
  // end.
  EXPECT_EQ(out.find("Track  Start LBA"), std::string::npos) << out;
}

}  // namespace
}  // namespace grelm::cli_test
