// The CD-Text packs an emulated disc answers with: laid out as by hand, and read back as given.
#include "cdrom/cd_text_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cdrom/cd_text_answers.h"
#include "tests/platform/case_name.h"

namespace grelm::platform {
namespace {

using testing::answer_of_packs;
using testing::titles_line;

TEST(CdTextAnswer, ATwoTrackDiscIsLaidOutAsByHand) {
  const cdtext::DiscTitles titles{"Album", "Band", {{"One", ""}, {"Two", ""}}};
  EXPECT_EQ(cd_text_answer(titles, 1, 2), answer_of_packs(testing::kTwoTrackPacks));
}

struct Case {
  std::string name;
  cdtext::DiscTitles titles;
  std::uint8_t first = 1;
  std::uint8_t last = 1;
  std::string read_back;
};

class CdTextAnswerRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(CdTextAnswerRoundTrip, ReadsBackAsTheDiscGivesIt) {
  const Case& row = GetParam();
  const std::vector<std::uint8_t> answer = cd_text_answer(row.titles, row.first, row.last);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ((answer.size() - cdtext::kAnswerHeaderSize) % cdtext::kPackSize, 0u);
  EXPECT_EQ(titles_line(cdtext::parse_cd_text(answer)), row.read_back);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, CdTextAnswerRoundTrip,
    ::testing::Values(
        // Texts over many packs, ISO 8859-1 letters, repeated texts written as tabs.
        Case{"LongAndRepeatedTexts",
             {"\xC3\x87"
              "a ira, the longest album title of the year",
              "Bj\xC3\xB6rk",
              {{"J\xC3\xB3ga", ""}, {"Hunter", "Guest"}, {"Hunter", ""}}},
             1,
             3,
             "\xC3\x87"
             "a ira, the longest album title of the year/Bj\xC3\xB6rk"
             "|J\xC3\xB3ga/Bj\xC3\xB6rk|Hunter/Guest|Hunter/Bj\xC3\xB6rk"},
        // A text ISO 8859-1 cannot write is left out, the others stay.
        Case{"TextsBeyondIso8859_1AreLeftOut",
             {"\xE6\x9D\xB1\xE4\xBA\xAC", "Band", {{"Tokyo", "\xE2\x82\xAC uro"}}},
             1,
             1,
             "/Band|Tokyo/"},
        // A zero byte would give the rest of the text to the next track, a lone tab would read
        // as the text before it.
        Case{"TextsThePacksCannotHoldAreLeftOut",
             {"Album", "", {{std::string("On\0e", 4), ""}, {"\t", ""}, {"Three", ""}}},
             1,
             3,
             "Album/|/|/|Three/"},
        Case{"PerformersOnly", {"", "Band", {{"", "Solo"}}}, 1, 1, "/Band|/Solo"},
        Case{"DiscStartingAtTrackThree",
             {"Album", "", {{}, {}, {"Three", ""}}},
             3,
             3,
             "Album/|/|/|Three/"}),
    testing::case_name<Case>);

TEST(CdTextAnswer, NoTextsNoPacks) {
  EXPECT_TRUE(cd_text_answer({}, 1, 2).empty());
  const cdtext::DiscTitles beyond{"\xE6\x9D\xB1", "", {{"\xE4\xBA\xAC", ""}}};
  EXPECT_TRUE(cd_text_answer(beyond, 1, 1).empty());
}

TEST(CdTextAnswer, TextsBeyondOneBlockGiveNoPacks) {
  // 99 titles of 30 characters need 253 packs and more: a block holds 256, three of them sizes.
  cdtext::DiscTitles titles;
  for (int number = 1; number <= 99; ++number) {
    titles.tracks.push_back({"Track number " + std::to_string(number) + " of a long disc", ""});
  }
  EXPECT_TRUE(cd_text_answer(titles, 1, 99).empty());
  titles.tracks.resize(60);
  const std::vector<std::uint8_t> answer = cd_text_answer(titles, 1, 60);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(cdtext::parse_cd_text(answer).track(60)->title, "Track number 60 of a long disc");
}

}  // namespace
}  // namespace grelm::platform
