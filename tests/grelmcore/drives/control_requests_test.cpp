// The request buffers and the UTF-16 paths of the NT driver's insert request.
#include "grelmcore/drives/control_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "facts/byte_order.h"
#include "grelmcore/drives/path_utf16.h"
#include "tests/platform/case_name.h"

namespace grelm::drives {
namespace {

platform::DriveLetter letter(char c) { return *platform::DriveLetter::from_char(c); }

TEST(ControlRequestsTest, BuffersHoldTheLetterAndZeros) {
  const QueryBuffer query = query_buffer(letter('Q'));
  EXPECT_EQ(load_le32(query.data()), static_cast<std::uint32_t>('Q'));
  EXPECT_TRUE(std::all_of(query.begin() + 1, query.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(identify_buffer(letter('E'))[0], 'E');
  EXPECT_EQ(letter_buffer(letter('Z')), (LetterBuffer{'Z', 0, 0, 0}));
}

TEST(ControlRequestsTest, AnswersAreReadAtTheirOffsets) {
  QueryBuffer query{};
  store_le16(&query[4], 0xFFFF);
  EXPECT_EQ(queried_image_type(query), kEmptyDriveImageType);
  store_le16(&query[4], 1);
  EXPECT_EQ(queried_image_type(query), 1);

  NtIsVirtualBuffer is_virtual = nt_is_virtual_buffer(letter('E'));
  EXPECT_FALSE(nt_answers_virtual(is_virtual));
  store_le32(&is_virtual[4], 0x100);
  EXPECT_TRUE(nt_answers_virtual(is_virtual));

  IdentifyBuffer identify = identify_buffer(letter('E'));
  EXPECT_FALSE(identifies_virtual_drive(identify)) << "a cleared buffer is no virtual drive";
  const std::string vendor = "Tessal  ";
  std::copy(vendor.begin(), vendor.end(), identify.begin() + 4);
  EXPECT_TRUE(identifies_virtual_drive(identify));
}

TEST(ControlRequestsTest, NtInsertBufferTakesUpTo255CodeUnits) {
  const std::optional<NtInsertBuffer> full = nt_insert_buffer(letter('E'), std::string(255, 'a'));
  ASSERT_TRUE(full);
  EXPECT_EQ(load_le16(&(*full)[4]), u'a');
  EXPECT_EQ(load_le16(&(*full)[512]), u'a');
  EXPECT_FALSE(nt_insert_buffer(letter('E'), std::string(256, 'a')));
  // 254 characters and one that takes two code units.
  EXPECT_FALSE(nt_insert_buffer(letter('E'), std::string(254, 'a') + "\xF0\x9F\x92\xBF"));
  const std::optional<NtInsertBuffer> short_path = nt_insert_buffer(letter('E'), "/x");
  ASSERT_TRUE(short_path);
  EXPECT_TRUE(std::all_of(short_path->begin() + 8, short_path->end(),
                          [](std::uint8_t b) { return b == 0; }));
}

struct Utf16Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Test, ConvertsAndReplacesMalformedSequences) {
  EXPECT_EQ(utf16_from_utf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Test,
    ::testing::Values(Utf16Case{"Ascii", "/a/b.gmd", u"/a/b.gmd"},
                      Utf16Case{"TwoBytes", "\xC3\xA9", u"\u00E9"},
                      Utf16Case{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      Utf16Case{"SurrogatePair", "\xF0\x9F\x92\xBF", u"\U0001F4BF"},
                      Utf16Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      Utf16Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf16Case{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD"},
                      Utf16Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      Utf16Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
                      Utf16Case{"CutShort", "a\xE2\x82", u"a\uFFFD\uFFFD"},
                      Utf16Case{"BrokenSequence", "\xE2(z", u"\uFFFD(z"}),
    platform::testing::case_name<Utf16Case>);

}  // namespace
}  // namespace grelm::drives
