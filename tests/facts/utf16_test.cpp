// The one UTF-8 and UTF-16 conversion against bytes that Python 3's codecs gave for the same
// text ("utf-8", "utf-16-le" and "utf-16-be"; 'strict' refusing what is listed as malformed, and
// 'replace' giving the lenient reading).
#include "facts/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/case_name.h"

namespace grelm {
namespace {

using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;
using U16 = std::u16string;

// One text in four forms. The two byte lists hold the units of utf16 in the same order, with the
// two bytes of each unit swapped between them.
struct WellFormed {
  const char* name;
  // The views are made with the sv suffix, which takes the length from the literal. A plain const
  // char* would end the "a\0b" row at its zero byte.
  std::string_view utf8;
  std::u16string utf16;
  Bytes little_endian;
  Bytes big_endian;
};

class WellFormedText : public ::testing::TestWithParam<WellFormed> {};

TEST_P(WellFormedText, ConvertsBothWaysAndInBothByteOrders) {
  const WellFormed& text = GetParam();
  EXPECT_EQ(utf16_from_utf8(text.utf8), text.utf16);
  EXPECT_EQ(utf8_from_utf16(text.utf16), text.utf8);
  // The lenient conversion must give the same as the strict one when there is nothing to replace.
  EXPECT_EQ(utf8_from_utf16_replacing(text.utf16), text.utf8);
  EXPECT_EQ(utf16_bytes(text.utf16, Utf16Order::LittleEndian), text.little_endian);
  EXPECT_EQ(utf16_bytes(text.utf16, Utf16Order::BigEndian), text.big_endian);
  // The byte order is the caller's word and not read from the data. The bytes FE FF of the
  // NonCharacterFffe row, read as little endian, must give the unit 0xFFFE and not be taken for a
  // byte order mark.
  EXPECT_EQ(utf16_units(text.little_endian, Utf16Order::LittleEndian), text.utf16);
  EXPECT_EQ(utf16_units(text.big_endian, Utf16Order::BigEndian), text.utf16);
}

// Most rows stand at an edge: the first and last character of each UTF-8 length, and both sides of
// the surrogates D800 to DFFF. For AstralDisc, U+1F4BF less 0x10000 is 0xF4BF; its upper ten bits,
// 0x3D, give D83D and its lower ten, 0xBF, give DCBF. The Replacement row holds a real U+FFFD,
// which strict conversion must accept and not take for a sign of damage.
INSTANTIATE_TEST_SUITE_P(
    Texts, WellFormedText,
    ::testing::Values(
        WellFormed{"Ascii", "/a/b.gmd"sv,
                   U16{0x002F, 0x0061, 0x002F, 0x0062, 0x002E, 0x0067, 0x006D, 0x0064},
                   Bytes{0x2F, 0x00, 0x61, 0x00, 0x2F, 0x00, 0x62, 0x00, 0x2E, 0x00, 0x67, 0x00,
                         0x6D, 0x00, 0x64, 0x00},
                   Bytes{0x00, 0x2F, 0x00, 0x61, 0x00, 0x2F, 0x00, 0x62, 0x00, 0x2E, 0x00, 0x67,
                         0x00, 0x6D, 0x00, 0x64}},
        WellFormed{"Nul", "a\0b"sv, U16{0x0061, 0x0000, 0x0062},
                   Bytes{0x61, 0x00, 0x00, 0x00, 0x62, 0x00},
                   Bytes{0x00, 0x61, 0x00, 0x00, 0x00, 0x62}},
        WellFormed{"LastOneByte", "\x7F"sv, U16{0x007F}, Bytes{0x7F, 0x00}, Bytes{0x00, 0x7F}},
        WellFormed{"FirstTwoBytes", "\xC2\x80"sv, U16{0x0080}, Bytes{0x80, 0x00},
                   Bytes{0x00, 0x80}},
        WellFormed{"TwoBytes", "\xC3\xA9"sv, U16{0x00E9}, Bytes{0xE9, 0x00}, Bytes{0x00, 0xE9}},
        WellFormed{"LastTwoBytes", "\xDF\xBF"sv, U16{0x07FF}, Bytes{0xFF, 0x07}, Bytes{0x07, 0xFF}},
        WellFormed{"FirstThreeBytes", "\xE0\xA0\x80"sv, U16{0x0800}, Bytes{0x00, 0x08},
                   Bytes{0x08, 0x00}},
        WellFormed{"ThreeBytes", "\xE2\x82\xAC"sv, U16{0x20AC}, Bytes{0xAC, 0x20},
                   Bytes{0x20, 0xAC}},
        WellFormed{"BeforeSurrogates", "\xED\x9F\xBF"sv, U16{0xD7FF}, Bytes{0xFF, 0xD7},
                   Bytes{0xD7, 0xFF}},
        WellFormed{"AfterSurrogates", "\xEE\x80\x80"sv, U16{0xE000}, Bytes{0x00, 0xE0},
                   Bytes{0xE0, 0x00}},
        WellFormed{"Replacement", "\xEF\xBF\xBD"sv, U16{0xFFFD}, Bytes{0xFD, 0xFF},
                   Bytes{0xFF, 0xFD}},
        WellFormed{"NonCharacterFffe", "\xEF\xBF\xBE"sv, U16{0xFFFE}, Bytes{0xFE, 0xFF},
                   Bytes{0xFF, 0xFE}},
        WellFormed{"LastOfBmp", "\xEF\xBF\xBF"sv, U16{0xFFFF}, Bytes{0xFF, 0xFF},
                   Bytes{0xFF, 0xFF}},
        WellFormed{"FirstAstral", "\xF0\x90\x80\x80"sv, U16{0xD800, 0xDC00},
                   Bytes{0x00, 0xD8, 0x00, 0xDC}, Bytes{0xD8, 0x00, 0xDC, 0x00}},
        WellFormed{"AstralDisc", "\xF0\x9F\x92\xBF"sv, U16{0xD83D, 0xDCBF},
                   Bytes{0x3D, 0xD8, 0xBF, 0xDC}, Bytes{0xD8, 0x3D, 0xDC, 0xBF}},
        WellFormed{"LastCodePoint", "\xF4\x8F\xBF\xBF"sv, U16{0xDBFF, 0xDFFF},
                   Bytes{0xFF, 0xDB, 0xFF, 0xDF}, Bytes{0xDB, 0xFF, 0xDF, 0xFF}},
        WellFormed{"Mixed", "caf\xC3\xA9 \xF0\x9D\x84\x9E!"sv,
                   U16{0x0063, 0x0061, 0x0066, 0x00E9, 0x0020, 0xD834, 0xDD1E, 0x0021},
                   Bytes{0x63, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9, 0x00, 0x20, 0x00, 0x34, 0xD8,
                         0x1E, 0xDD, 0x21, 0x00},
                   Bytes{0x00, 0x63, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9, 0x00, 0x20, 0xD8, 0x34,
                         0xDD, 0x1E, 0x00, 0x21}}),
    platform::testing::case_name<WellFormed>);

struct MalformedUtf8 {
  const char* name;
  std::string_view bytes;
};

class MalformedUtf8Text : public ::testing::TestWithParam<MalformedUtf8> {};

// Each sequence is tried alone and between ASCII letters. A cut one such as C3 first meets the end
// of the text, then an "o" where a continuation byte belongs, and both must be refused.
TEST_P(MalformedUtf8Text, IsRefusedWhereverItStands) {
  // The view is copied into a string so that it can be joined with the "ok" on either side.
  const std::string bytes(GetParam().bytes);
  EXPECT_EQ(utf16_from_utf8(bytes), std::nullopt);
  EXPECT_EQ(utf16_from_utf8("ok" + bytes + "ok"), std::nullopt);
}

// Overlong rows spell a character in more bytes than it needs: C0 AF and E0 80 AF would both
// decode to "/" (0x2F), and F0 8F BF BF to U+FFFF. EncodedPair writes the surrogates D83D and DCBF
// as three bytes each, which is no UTF-8 for U+1F4BF even though they form a pair. BeyondUnicode
// would be 0x110000, one above the last code point.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedUtf8Text,
    ::testing::Values(
        MalformedUtf8{"OverlongThreeBytes", "\xE0\x80\xAF"sv},
        MalformedUtf8{"OverlongLastTwoBytes", "\xE0\x9F\xBF"sv},
        MalformedUtf8{"CutTwoBytes", "\xC3"sv}, MalformedUtf8{"CutThreeBytes", "a\xE2\x82"sv},
        MalformedUtf8{"CutFourBytes", "\xF0\x9F\x92"sv},
        MalformedUtf8{"LoneContinuation", "a\x80z"sv}, MalformedUtf8{"OverlongSlash", "\xC0\xAF"sv},
        MalformedUtf8{"OverlongC1", "\xC1\xBF"sv},
        MalformedUtf8{"OverlongLastOfBmp", "\xF0\x8F\xBF\xBF"sv},
        MalformedUtf8{"EncodedHighSurrogate", "\xED\xA0\x80"sv},
        MalformedUtf8{"EncodedLowSurrogate", "\xED\xBF\xBF"sv},
        MalformedUtf8{"EncodedPair", "\xED\xA0\xBD\xED\xB2\xBF"sv},
        MalformedUtf8{"BeyondUnicode", "\xF4\x90\x80\x80"sv},
        MalformedUtf8{"LeadF5", "\xF5\x80\x80\x80"sv}, MalformedUtf8{"LeadFe", "\xFE"sv},
        MalformedUtf8{"LeadFf", "\xFF"sv}, MalformedUtf8{"BrokenSequence", "\xE2(\xA1"sv},
        MalformedUtf8{"ContinuationAfterAscii", "ab\xBF"sv}),
    platform::testing::case_name<MalformedUtf8>);

// The text in replaced has EF BF BD, the UTF-8 of U+FFFD, for each surrogate without a partner.
// Everything else in utf16 is kept.
struct UnpairedSurrogate {
  const char* name;
  std::u16string utf16;
  std::string_view replaced;
};

class UnpairedSurrogateText : public ::testing::TestWithParam<UnpairedSurrogate> {};

// One unpaired surrogate makes the strict conversion refuse the whole text, where the lenient one
// still gives a result.
TEST_P(UnpairedSurrogateText, IsRefusedOrReplaced) {
  EXPECT_EQ(utf8_from_utf16(GetParam().utf16), std::nullopt);
  EXPECT_EQ(utf8_from_utf16_replacing(GetParam().utf16), GetParam().replaced);
}

// A high surrogate without a low one after it uses up only itself. In TwoHighs the first D800 is
// replaced, and the second still pairs with DC00 to give U+10000, F0 90 80 80. The literal of
// LoneHighBeforeAscii is split because an "A" right after \xBD would be read as another hex digit
// of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnpairedSurrogateText,
    ::testing::Values(UnpairedSurrogate{"LoneHighAtEnd", U16{0x0041, 0xD800}, "A\xEF\xBF\xBD"sv},
                      UnpairedSurrogate{"LoneHighBeforeAscii", U16{0xD83D, 0x0041},
                                        "\xEF\xBF\xBD"
                                        "A"sv},
                      UnpairedSurrogate{"LoneLow", U16{0xDC00}, "\xEF\xBF\xBD"sv},
                      UnpairedSurrogate{"ReversedPair", U16{0xDE00, 0xD83D},
                                        "\xEF\xBF\xBD\xEF\xBF\xBD"sv},
                      UnpairedSurrogate{"TwoHighs", U16{0xD800, 0xD800, 0xDC00},
                                        "\xEF\xBF\xBD\xF0\x90\x80\x80"sv},
                      UnpairedSurrogate{"LowAfterPair", U16{0xD83D, 0xDE00, 0xDE00},
                                        "\xF0\x9F\x98\x80\xEF\xBF\xBD"sv}),
    platform::testing::case_name<UnpairedSurrogate>);

TEST(Utf16Units, AnOddLastByteIsNoUnit) {
  // Three bytes make one unit, 0x0041, and the 0x42 left over is dropped without an error. A
  // single byte therefore gives an empty text.
  EXPECT_EQ(utf16_units(Bytes{0x41, 0x00, 0x42}, Utf16Order::LittleEndian), u"A");
  EXPECT_EQ(utf16_units(Bytes{0x00, 0x41, 0x00}, Utf16Order::BigEndian), u"A");
  EXPECT_EQ(utf16_units(Bytes{0x41}, Utf16Order::BigEndian), u"");
}

}  // namespace
}  // namespace grelm
