// The request buffers and the UTF-16 paths of the NT driver's insert request.
#include "grelmcore/drives/control_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "facts/byte_order.h"
#include "tests/platform/case_name.h"

namespace grelm::drives {
namespace {

// Checks the request buffers byte by byte, with no driver running. The letter stands at the start,
// and the path or the driver's answer begins at offset 4. An insert path goes from UTF-8 to
// little-endian UTF-16 and is refused as a whole when it is not valid UTF-8 or needs more than 255
// code units. This helper dereferences the result of from_char, so it must be given a valid drive
// letter.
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
  // 0xFFFF is the answer of a drive with no image, so it must not be taken for an image type.
  EXPECT_EQ(queried_image_type(query), kEmptyDriveImageType);
  store_le16(&query[4], 1);
  EXPECT_EQ(queried_image_type(query), 1);

  NtIsVirtualBuffer is_virtual = nt_is_virtual_buffer(letter('E'));
  EXPECT_FALSE(nt_answers_virtual(is_virtual));
  // 0x100 leaves the first answer byte zero, so this passes only if more than that byte is tested.
  store_le32(&is_virtual[4], 0x100);
  EXPECT_TRUE(nt_answers_virtual(is_virtual));

  IdentifyBuffer identify = identify_buffer(letter('E'));
  EXPECT_FALSE(identifies_virtual_drive(identify)) << "a cleared buffer is no virtual drive";
  // The two spaces pad the text to eight characters, and they are part of what is compared.
  const std::string vendor = "Tessal  ";
  std::copy(vendor.begin(), vendor.end(), identify.begin() + 4);
  EXPECT_TRUE(identifies_virtual_drive(identify));
}

TEST(ControlRequestsTest, NtInsertBufferTakesUpTo255CodeUnits) {
  const std::optional<NtInsertBuffer> full = nt_insert_buffer(letter('E'), std::string(255, 'a'));
  ASSERT_TRUE(full);
  EXPECT_EQ(load_le16(&(*full)[4]), u'a');
  // The last of 255 units stands at 4 + 2 * 254 = 512, so the buffer ends at 514 bytes with no
  // room for a terminating zero.
  EXPECT_EQ(load_le16(&(*full)[512]), u'a');
  EXPECT_FALSE(nt_insert_buffer(letter('E'), std::string(256, 'a')));
  // 254 characters and one that takes two code units.
  EXPECT_FALSE(nt_insert_buffer(letter('E'), std::string(254, 'a') + "\xF0\x9F\x92\xBF"));
  const std::optional<NtInsertBuffer> short_path = nt_insert_buffer(letter('E'), "/x");
  ASSERT_TRUE(short_path);
  // The two units of "/x" fill bytes 4 to 7, so everything from 8 on must be zero.
  EXPECT_TRUE(std::all_of(short_path->begin() + 8, short_path->end(),
                          [](std::uint8_t b) { return b == 0; }));
}

struct PathCase {
  const char* name;
  std::string path;
  std::u16string units;
};

class NtInsertPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NtInsertPathTest, TravelsAsLittleEndianUtf16) {
  const std::optional<NtInsertBuffer> buffer = nt_insert_buffer(letter('E'), GetParam().path);
  ASSERT_TRUE(buffer);
  const std::u16string& units = GetParam().units;
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(load_le16(&(*buffer)[4 + 2 * i]), units[i]) << "unit " << i;
  }
  // The tail is checked as well, so that a path shorter than the buffer ends in zeros and not in
  // leftover bytes.
  EXPECT_TRUE(std::all_of(buffer->begin() + 4 + 2 * static_cast<std::ptrdiff_t>(units.size()),
                          buffer->end(), [](std::uint8_t b) { return b == 0; }));
}

// The last case is one character of four UTF-8 bytes that becomes the two units D83D and DCBF, so
// bytes, characters and units all differ in number.
INSTANTIATE_TEST_SUITE_P(Paths, NtInsertPathTest,
                         ::testing::Values(PathCase{"Ascii", "/a/b.gmd", u"/a/b.gmd"},
                                           PathCase{"TwoBytes", "\xC3\xA9", u"\u00E9"},
                                           PathCase{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                                           PathCase{"SurrogatePair", "\xF0\x9F\x92\xBF",
                                                    u"\U0001F4BF"}),
                         platform::testing::case_name<PathCase>);

// A replaced character would name another file, which the driver might even find.
TEST(ControlRequestsTest, NtInsertBufferRefusesAPathThatIsNotUtf8) {
  // In order: a continuation byte with no lead, an overlong slash, an encoded surrogate, a Latin-1
  // byte, and a sequence cut off at the end.
  for (const std::string path :
       {"/a\x80z.gmd", "/\xC0\xAF.gmd", "/\xED\xA0\x80.gmd", "/caf\xE9.gmd", "/cut\xE2\x82"}) {
    EXPECT_FALSE(nt_insert_buffer(letter('E'), path)) << path;
  }
}

}  // namespace
}  // namespace grelm::drives
