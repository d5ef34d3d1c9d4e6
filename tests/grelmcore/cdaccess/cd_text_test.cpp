// Reading CD-Text answers laid out by hand (see cd_text_answers.h for how).
#include "facts/cd_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cdrom/cd_text_answers.h"

namespace grelm::cdtext {
namespace {

using platform::testing::kTwoTrackPacks;

const std::string kCafe = "80 00 00 00 43 61 66 E9 00 00 00 00 00 00 00 00 A4 54";  // "Caf\xE9"
const std::vector<std::string> kAsciiSize = {
    "8F 00 01 00 01 01 01 00 01 00 00 00 00 00 00 00 06 5F",
    "8F 01 02 00 00 00 00 00 00 00 00 03 03 00 00 00 A3 A4",
    "8F 02 03 00 00 00 00 00 09 00 00 00 00 00 00 00 17 E7",
};
const std::vector<std::string> kMsJisSize = {
    "8F 00 01 00 80 01 01 00 01 00 00 00 00 00 00 00 AF 8B",
    "8F 01 02 00 00 00 00 00 00 00 00 03 03 00 00 00 A3 A4",
    "8F 02 03 00 00 00 00 00 09 00 00 00 00 00 00 00 17 E7",
};
// Track 1's title of 42 characters over four packs; the last two say "15 or more" before them.
const std::vector<std::string> kFourPackTitle = {
    "80 01 00 00 54 68 65 20 71 75 69 63 6B 20 62 72 C4 77",
    "80 01 01 0C 6F 77 6E 20 66 6F 78 20 6A 75 6D 70 BE 5D",
    "80 01 02 0F 73 20 6F 76 65 72 20 74 68 65 20 6C 2E 08",
    "80 01 03 0F 61 7A 79 20 64 6F 00 00 00 00 00 00 FA EC",
};
// The album's title of 30 characters over three packs, then track 1's.
const std::vector<std::string> kThreePackAlbum = {
    "80 00 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C A1 74",
    "80 00 01 0C 4D 4E 4F 50 51 52 53 54 55 56 57 58 38 34",
    "80 00 02 0F 59 5A 30 31 32 33 00 58 00 00 00 00 CC D6",
};

std::vector<std::string> with(std::vector<std::string> packs,
                              const std::vector<std::string>& more) {
  packs.insert(packs.end(), more.begin(), more.end());
  return packs;
}

// The pack with one CRC byte changed.
std::string damaged(std::string pack) {
  pack[pack.size() - 1] = pack.back() == '0' ? '1' : '0';
  return pack;
}

std::vector<std::string> without_crc_of(std::vector<std::string> packs, std::size_t k) {
  packs[k] = damaged(packs[k]);
  return packs;
}

struct Case {
  const char* name;
  std::vector<std::string> packs;
  std::string expected;
};

class CdTextCases : public ::testing::TestWithParam<Case> {};

TEST_P(CdTextCases, GivesTheTitlesOfBlockZero) {
  const Case& row = GetParam();
  EXPECT_EQ(
      platform::testing::titles_line(parse_cd_text(platform::testing::answer_of_packs(row.packs))),
      row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CdTextCases,
    ::testing::Values(
        Case{"TextsSpanPacksAndTabsRepeat", kTwoTrackPacks, "Album/Band|One/Band|Two/Band"},
        Case{"Iso8859_1BecomesUtf8", {kCafe}, "Caf\xC3\xA9/"},
        Case{"AsciiBlockHasNoEighthBit", with({kCafe}, kAsciiSize), "Caf?/"},
        Case{"MsJisBlockGivesNoTitles", with({kCafe}, kMsJisSize), "/"},
        Case{"DoubleBytePacksGiveNoTitles",
             {"80 00 00 80 43 61 66 E9 00 00 00 00 00 00 00 00 11 F4"},
             "/"},
        Case{"OtherBlocksAreNotRead",
             {"80 00 00 00 41 6C 62 75 6D 00 00 00 00 00 00 00 A6 8B",
              "80 00 00 10 4F 74 68 65 72 00 53 65 63 6F 6E 64 81 FF"},
             "Album/"},
        Case{"ExtensionPacksAreNotRead",
             {"80 80 00 00 46 6C 61 67 67 65 64 00 00 00 00 00 DC FC"},
             "/"},
        Case{"TextFillingAPackEndsInTheNext",
             {"80 00 00 00 54 77 65 6C 76 65 20 63 68 61 72 73 2E CE",
              "80 00 01 0C 00 4E 65 78 74 00 00 00 00 00 00 00 21 95"},
             "Twelve chars/|Next/"},
        Case{"PositionFifteenMeansFifteenOrMore", kThreePackAlbum,
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123/|X/"},
        Case{"FourPackTitle", kFourPackTitle, "/|The quick brown fox jumps over the lazy do/"},
        Case{"BadCrcDropsTheTextsOfThePack", without_crc_of(kTwoTrackPacks, 2), "Album/|One/|Two/"},
        Case{"BadCrcDropsATextItContinues", without_crc_of(kTwoTrackPacks, 1),
             "Album/Band|One/Band|/Band"},
        Case{"BadCrcDropsATextItBegins", without_crc_of(kTwoTrackPacks, 0), "/Band|/Band|/Band"},
        Case{"MissingMiddlePackDropsTheWholeText", without_crc_of(kThreePackAlbum, 1), "/|X/"},
        // Both neighbours of the lost pack say "15 or more": only the sequence tells.
        Case{"MissingPackBetweenLongPositionsDropsTheText", without_crc_of(kFourPackTitle, 2), "/"},
        // The texts after the disc's, a tab among them, are those of the first track on.
        Case{"DiscStartingAtTrackThree",
             {"80 00 00 00 41 6C 62 75 6D 00 54 68 72 65 65 00 E0 16",
              "81 00 01 00 42 61 6E 64 00 09 00 00 00 00 00 00 F4 62",
              "8F 00 02 00 00 03 03 00 01 01 00 00 00 00 00 00 4E D1",
              "8F 01 03 00 00 00 00 00 00 00 00 03 04 00 00 00 89 E8",
              "8F 02 04 00 00 00 00 00 09 00 00 00 00 00 00 00 67 E1"},
             "Album/Band|/|/|Three/Band"},
        Case{"NoPacks", {}, "/"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(CdText, CrcIsTheInvertedCcittCrcOfTheFirst16Bytes) {
  // A size pack of a published example disc, with the CRC it carries.
  const std::uint8_t pack[] = {0x8F, 0x00, 0x2A, 0x00, 0x01, 0x01, 0x03, 0x00,
                               0x06, 0x05, 0x04, 0x05, 0x07, 0x06, 0x01, 0x02};
  EXPECT_EQ(pack_crc(pack), 0x4865);
}

TEST(CdText, OnlyWholePacksWithinTheAnnouncedLengthAreRead) {
  std::vector<std::uint8_t> answer = platform::testing::answer_of_packs(kTwoTrackPacks);
  // The announced length ends inside the second pack: the title it finishes is not known.
  answer[1] = static_cast<std::uint8_t>(2 + kPackSize + 10);
  EXPECT_EQ(platform::testing::titles_line(parse_cd_text(answer)), "Album/|One/");
  // An answer cut inside its header, or the header alone.
  EXPECT_TRUE(parse_cd_text(std::span(answer).first(3)).empty());
  EXPECT_TRUE(parse_cd_text(std::span(answer).first(kAnswerHeaderSize + 17)).empty());
}

}  // namespace
}  // namespace grelm::cdtext
