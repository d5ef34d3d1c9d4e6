// The Rock Ridge entries of one record: names and link targets in pieces, times in both forms,
// POSIX attributes and relocation marks, and how a disc announces Rock Ridge.
#include "ios/cdfs/rock_ridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/ios/cdfs/image_builder.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using namespace testing;  // the image builder's vocabulary
using platform::testing::case_name;

// Feeds hand-built system use areas to read_rock_ridge and detect_rock_ridge and checks the fields
// or the verdict that come back. The local helpers add symbolic link entries to the image
// builder's set, and read runs the parser over a MemorySource and returns the filled RockRidge.
// Malformed areas are expected to give kOk with the affected field left unset, so damage in an
// entry is kept apart from a failed read.
enum Component : std::uint8_t { kContinues = 0x01, kCurrent = 0x02, kParent = 0x04, kRoot = 0x08 };

// Flags, content length, then the content: component(0, "lib") is 00 03 followed by the three
// letters. The root, current and parent components carry their meaning in the flags and have no
// content.
Bytes component(std::uint8_t flags, std::string_view content = {}) {
  return join({{flags, static_cast<std::uint8_t>(content.size())}, text(content)});
}

// The leading zero is the entry's own flags byte, separate from the flags of the components after
// it.
Bytes sl_entry(std::initializer_list<Bytes> components) {
  return susp_entry("SL", join({{0}, join(components)}));
}

// `image` matters only when the area holds a CE entry, which points into it; the default is 40
// blank sectors. The status is checked here, so callers need to look only at the fields.
RockRidge read(const Bytes& area, const Bytes& image = Bytes(40 * 2048, 0)) {
  MemorySource source(image);
  const ByteReader reader(source, image.size());
  RockRidge out;
  EXPECT_EQ(read_rock_ridge(area, reader, 2048, out), ReadStatus::kOk);
  return out;
}

struct LinkCase {
  std::string name;
  Bytes area;
  std::optional<std::string> expected;
};

void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }

class LinkTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTargetTest, JoinsComponents) {
  EXPECT_EQ(read(GetParam().area).link_target, GetParam().expected);
}

// A slash goes between components except after one marked kContinues: "ab" and "cd" give "abcd",
// and "tw" at the end of one entry joins "o" at the start of the next. A component that claims 50
// bytes where two remain yields no target at all.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkTargetTest,
    ::testing::Values(
        LinkCase{"relative", sl_entry({component(0, "a"), component(0, "b.txt")}), "a/b.txt"},
        LinkCase{"absolute", sl_entry({component(kRoot), component(0, "usr"), component(0, "lib")}),
                 "/usr/lib"},
        LinkCase{"parent_and_current",
                 sl_entry({component(kParent), component(kCurrent), component(0, "x")}), ".././x"},
        LinkCase{"component_continued", sl_entry({component(kContinues, "ab"), component(0, "cd")}),
                 "abcd"},
        LinkCase{"across_entries",
                 join({sl_entry({component(0, "one"), component(kContinues, "tw")}),
                       sl_entry({component(0, "o"), component(0, "three")})}),
                 "one/two/three"},
        LinkCase{"component_longer_than_its_entry", susp_entry("SL", {0, 0, 50, 'a', 'b'}),
                 std::nullopt},
        LinkCase{"longer_than_a_path",
                 [] {
                   Bytes entries;
                   // Each entry is 247 bytes, under the 255 limit of susp_entry, so the length has
                   // to come from many entries. Twenty names of 240 bytes and 19 slashes make a
                   // target of 4819 bytes.
                   for (int k = 0; k < 20; ++k) {
                     entries = join({entries, sl_entry({component(0, std::string(240, 'p'))})});
                   }
                   return entries;
                 }(),
                 std::nullopt},
        LinkCase{"none", nm_entry("plain"), std::nullopt}),
    case_name<LinkCase>);

TEST(RockRidgeNames, PiecesJoin) {
  // Flag 0x01 says the name goes on in the next NM entry.
  EXPECT_EQ(read(join({nm_entry("abc", 0x01), nm_entry("def")})).name, "abcdef");
  EXPECT_EQ(read(nm_entry("", 0x04)).name, std::nullopt);   // names the parent
  EXPECT_EQ(read(nm_entry("x", 0x02)).name, std::nullopt);  // names the directory itself
}

TEST(RockRidgeNames, ContinueInContinuationArea) {
  Bytes image(40 * 2048, 0);
  const Bytes rest = nm_entry("-continued");
  // Byte 61540 of the image, the place the CE entry below names as block 30, offset 100. The two
  // must be changed together.
  std::copy(rest.begin(), rest.end(), image.begin() + 30 * 2048 + 100);
  const RockRidge rr = read(
      join({nm_entry("name", 0x01), ce_entry(30, 100, static_cast<std::uint32_t>(rest.size()))}),
      image);
  EXPECT_EQ(rr.name, "name-continued");
}

TEST(RockRidgeTimes, ShortAndLongForms) {
  const Bytes stamp = {101, 9, 9, 1, 46, 40, 0};
  // Modification, access and attribute change.
  RockRidge rr = read(susp_entry("TF", join({{0x0E}, stamp, stamp, stamp})));
  // 0x0E sets bits 1 to 3, one for each of the three stamps, which are stored in bit order.
  EXPECT_EQ(rr.modified, (Timestamp{kBillenniumSeconds, 0}));
  EXPECT_EQ(rr.accessed, (Timestamp{kBillenniumSeconds, 0}));
  EXPECT_EQ(rr.changed, (Timestamp{kBillenniumSeconds, 0}));
  // Creation is passed over; the long form carries hundredths.
  const Bytes long_stamp = join({text("2001090901464050"), {0}});
  // 0x80 selects the 17-byte form, 0x01 is creation and 0x02 modification. Creation comes first in
  // the data, so a parser that skipped it without stepping over its bytes would report 1999 as the
  // modification time.
  rr = read(susp_entry("TF", join({{0x83}, join({text("1999010100000000"), {0}}), long_stamp})));
  EXPECT_EQ(rr.modified, (Timestamp{kBillenniumSeconds, 500'000'000}));
  EXPECT_EQ(rr.accessed, std::nullopt);
  // Stamps the entry is too short for are not taken.
  rr = read(susp_entry("TF", join({{0x06}, stamp, {1, 2, 3}})));
  // 0x06 promises two seven-byte stamps, but only three bytes follow the first. The complete stamp
  // is kept and the cut one stays unset.
  EXPECT_EQ(rr.modified, (Timestamp{kBillenniumSeconds, 0}));
  EXPECT_EQ(rr.accessed, std::nullopt);
}

TEST(RockRidgeAttributes, PosixAndRelocation) {
  const RockRidge rr = read(join({px_entry(S_IFREG | 0640, 3), cl_entry(77), re_entry()}));
  EXPECT_EQ(rr.mode, S_IFREG | 0640u);
  EXPECT_EQ(rr.links, 3u);
  EXPECT_EQ(rr.child_link, 77u);
  EXPECT_TRUE(rr.relocated);
  // Three bytes cannot hold the eight-byte mode field, so no mode is reported.
  EXPECT_EQ(read(susp_entry("PX", {1, 2, 3})).mode, std::nullopt);
}

struct DetectCase {
  std::string name;
  Bytes area;
  bool expected;
};

void PrintTo(const DetectCase& row, std::ostream* out) { *out << row.name; }

class DetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, Detects) {
  const Bytes image(40 * 2048, 0);
  MemorySource source(image);
  const ByteReader reader(source, image.size());
  // Starts as the opposite of the expected answer, so a detector that returns kOk without setting
  // it fails the test.
  bool present = !GetParam().expected;
  EXPECT_EQ(detect_rock_ridge(GetParam().area, reader, 2048, present), ReadStatus::kOk);
  EXPECT_EQ(present, GetParam().expected);
}

// An SP entry alone is not enough, as the "other_extension" row shows. A known ER identifier
// counts, and so does a PX entry with no ER at all. The last row claims a 40-byte identifier but
// holds one byte, and must come out as absent.
INSTANTIATE_TEST_SUITE_P(
    Announcements, DetectTest,
    ::testing::Values(
        DetectCase{"rrip_1991a", join({sp_entry(), er_entry("RRIP_1991A")}), true},
        DetectCase{"ieee_1282", join({sp_entry(), er_entry("IEEE_1282")}), true},
        DetectCase{"entries_without_reference", join({sp_entry(), px_entry(0, 1)}), true},
        DetectCase{"other_extension", join({sp_entry(), er_entry("OTHER_EXT")}), false},
        DetectCase{"identifier_past_its_entry",
                   join({sp_entry(), susp_entry("ER", {40, 0, 0, 1, 'R'})}), false}),
    case_name<DetectCase>);

}  // namespace
}  // namespace grelm::cdfs
