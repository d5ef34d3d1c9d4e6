// A drive letter's titles: the disc's CD-Text first, the emulated drive's sheet for what it lacks.
#include "grelmcore/cdaccess/disc_titles.h"

#include <fstream>

#include "tests/cdrom/cd_text_answers.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"

namespace grelm::cd {
namespace {

class DiscTitlesTest : public testing::CdFixture {
 protected:
  // E: plays a two-track disc whose sheet has these lines before its tracks and TITLE "Two" on
  // its second track.
  void attach_sheet(const std::string& disc_lines) {
    const std::filesystem::path cue = attach('E', {{"AUDIO", 2}, {"AUDIO", 3}});
    std::ofstream(cue) << disc_lines << "FILE \"E.bin\" BINARY\n"
                       << "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       << "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:02\n";
    restart();
  }

  static platform::DriveLetter letter() { return *platform::DriveLetter::from_char('E'); }
};

constexpr unsigned kBoth = title_source::kCdText | title_source::kCueSheet;

TEST_F(DiscTitlesTest, TheDiscsCdTextGivesTheTitles) {
  attach_sheet("TITLE \"Album\"\nPERFORMER \"Band\"\n");
  const LetterTitles found = disc_titles(letter(), kBoth);
  EXPECT_EQ(found.sources, title_source::kCdText);
  EXPECT_EQ(platform::testing::titles_line(found.titles), "Album/Band|/Band|Two/Band");
}

TEST_F(DiscTitlesTest, TheSheetFillsInWhatTheCdTextCannotCarry) {
  attach_sheet("TITLE \"\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC\"\n");
  const LetterTitles found = disc_titles(letter(), kBoth);
  EXPECT_EQ(found.sources, kBoth);
  EXPECT_EQ(platform::testing::titles_line(found.titles),
            "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC/|/|Two/");
}

TEST_F(DiscTitlesTest, TheSheetAloneWhenOnlyItIsAsked) {
  attach_sheet("TITLE \"Album\"\n");
  const LetterTitles found = disc_titles(letter(), title_source::kCueSheet);
  EXPECT_EQ(found.sources, title_source::kCueSheet);
  EXPECT_EQ(platform::testing::titles_line(found.titles), "Album/|/|Two/");
}

TEST_F(DiscTitlesTest, NoTitlesNoSources) {
  attach('F', {{"AUDIO", 2}});
  restart();
  const LetterTitles found = disc_titles(*platform::DriveLetter::from_char('F'), kBoth);
  EXPECT_EQ(found.sources, 0u);
  EXPECT_TRUE(found.titles.empty());
  EXPECT_EQ(disc_titles(*platform::DriveLetter::from_char('Q'), kBoth).sources, 0u);
}

}  // namespace
}  // namespace grelm::cd
