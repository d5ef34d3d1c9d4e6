// Names from plain and Joliet identifiers, and the names a Linux directory can hold.
#include "ios/cdfs/file_names.h"

#include <gtest/gtest.h>

#include "tests/ios/cdfs/image_builder.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using platform::testing::case_name;
using testing::Bytes;
using testing::text;

// Feeds identifiers, as the bytes stored on the disc, to the name translators and compares the
// results with UTF-8 strings. The same row type serves plain and Joliet identifiers, as both
// translators take the bytes and a directory flag. Volume labels and the check whether Linux can
// use a name are tested apart from these tables.
struct NameCase {
  std::string name;
  Bytes identifier;
  bool is_directory;
  std::string expected;
};

// GoogleTest calls this for a failed row, so the message shows the name and not the struct's
// bytes.
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class IsoNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(IsoNameTest, Translates) {
  EXPECT_EQ(iso_name(GetParam().identifier, GetParam().is_directory), GetParam().expected);
}

// A semicolon followed by digits is cut off first and a dot left at the end after it, so README.;1
// becomes README. The dot stays where nothing else would be left. Directory identifiers are not
// changed.
INSTANTIATE_TEST_SUITE_P(
    Names, IsoNameTest,
    ::testing::Values(NameCase{"version", text("README.TXT;1"), false, "README.TXT"},
                      NameCase{"empty_extension", text("README.;1"), false, "README"},
                      NameCase{"long_version", text("A.B;32767"), false, "A.B"},
                      NameCase{"no_version", text("plain.txt"), false, "plain.txt"},
                      NameCase{"case_kept", text("MiXeD.Txt;1"), false, "MiXeD.Txt"},
                      NameCase{"semicolon_not_a_version", text("A;B"), false, "A;B"},
                      NameCase{"lone_dot_kept", text(".;1"), false, "."},
                      NameCase{"directory_kept_as_is", text("DIR.;1"), true, "DIR.;1"}),
    case_name<NameCase>);

class JolietNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(JolietNameTest, Translates) {
  EXPECT_EQ(joliet_name(GetParam().identifier, GetParam().is_directory), GetParam().expected);
}

// Units are 16 bits, high byte first. The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 =
// U+1F600, four bytes in UTF-8. A surrogate without its partner becomes U+FFFD, and the unit after
// it is kept. The expected literal is split before "a" because a hex escape would take the letter
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    Names, JolietNameTest,
    ::testing::Values(
        NameCase{"ascii_with_version", {0, 'a', 0, '.', 0, 't', 0, ';', 0, '1'}, false, "a.t"},
        NameCase{"two_byte_utf8", {0, 0xFC, 0, 'x'}, false, "\xC3\xBCx"},
        NameCase{"three_byte_utf8", {0x20, 0x13}, false, "\xE2\x80\x93"},
        NameCase{"surrogate_pair", {0xD8, 0x3D, 0xDE, 0x00}, false, "\xF0\x9F\x98\x80"},
        NameCase{"lone_high_surrogate",
                 {0xD8, 0x3D, 0, 'a'},
                 false,
                 "\xEF\xBF\xBD"
                 "a"},
        NameCase{"lone_low_surrogate", {0xDE, 0x00}, false, "\xEF\xBF\xBD"},
        NameCase{"odd_last_byte_dropped", {0, 'a', 0}, false, "a"},
        NameCase{"directory_version_kept", {0, 'd', 0, ';', 0, '1'}, true, "d;1"}),
    case_name<NameCase>);

TEST(VolumeLabel, PaddingIsDropped) {
  EXPECT_EQ(volume_label(text("GRELM CD    "), false), "GRELM CD");
  EXPECT_EQ(volume_label(Bytes{0, 'O', 0, 'K', 0, ' ', 0, ' '}, true), "OK");
  // The character U+4E20 has 0x20 as its low byte. Padding must therefore be dropped by 16-bit
  // units; trimming single bytes would cut this character in half.
  EXPECT_EQ(volume_label(Bytes{0x4E, 0x20, 0, ' '}, true), "\xE4\xB8\xA0");
}

struct UsableCase {
  std::string name;
  std::string candidate;
  bool usable;
};

void PrintTo(const UsableCase& row, std::ostream* out) { *out << row.name; }

class UsableNameTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(UsableNameTest, Judges) {
  EXPECT_EQ(is_usable_name(GetParam().candidate), GetParam().usable);
}

// The limit is 255 bytes. "." and ".." have a fixed meaning in a directory, while "..." is an
// ordinary name. The NUL case passes its length of 3, as the string would otherwise end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(Names, UsableNameTest,
                         ::testing::Values(UsableCase{"ordinary", "file.txt", true},
                                           UsableCase{"longest", std::string(255, 'x'), true},
                                           UsableCase{"too_long", std::string(256, 'x'), false},
                                           UsableCase{"empty", "", false},
                                           UsableCase{"dot", ".", false},
                                           UsableCase{"dot_dot", "..", false},
                                           UsableCase{"three_dots", "...", true},
                                           UsableCase{"slash", "a/b", false},
                                           UsableCase{"nul", std::string("a\0b", 3), false}),
                         case_name<UsableCase>);

}  // namespace
}  // namespace grelm::cdfs
