// ISO 9660 identifiers: the mapping of names on disk, new names that make them unique, and the
// ISO 9660 order.
#include "grelmcore/imaging/isobuilder/iso_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace grelm::iso {
namespace {

// A file identifier has a dot and the version ";1", a directory's has no version. The characters
// "~" and "#" are dropped, and such a name gets a low priority, which decides who is renamed in a
// clash. Cut to 30 characters, a name without an extension has 31 with its dot.
TEST(IsoName, MapsNamesOnDisk) {
  const std::string forty(40, 'x');
  struct Case {
    std::string name;
    bool directory;
    std::string identifier;
    std::uint16_t priority;
  };
  const Case cases[] = {
      {"readme", false, "readme.;1", 32767},
      {"Read Me.txt", false, "Read Me.txt;1", 32767},
      {".profile", false, ".profile;1", 32767},
      {"archive.tar.gz", false, "archive.tar.gz;1", 32767},
      {"a~1.txt", false, "a1.txt;1", 1},
      {"My Documents", true, "My Documents", 32767},
      {forty, false, std::string(30, 'x') + ".;1", 32767},
      {"file.txt.~3~", false, "file.txt.3;1", 3},  // a backup: the number between the '~'
      {"dir.", true, "dir.", 32767},               // a last dot with nothing after it
      {"#notes", false, "notes.;1", 1},
      {"x.abcdefghijklmnopqrst", false, "x.abcdefghijklmnopqrst;1", 32767},
      {std::string(30, 'y') + ".abcdefghijklmnopqrst", false,
       std::string(15, 'y') + ".abcdefghijklmno;1", 32767},  // 15 before a long extension
      {std::string(40, 'd'), true, std::string(31, 'd'), 32767},
      {".", true, std::string(1, '\x00'), 32767},
      {"..", true, std::string(1, '\x01'), 32767},
  };
  for (const Case& c : cases) {
    const IsoName got = iso_name(c.name, c.directory);
    EXPECT_EQ(got.identifier, c.identifier) << c.name;
    EXPECT_EQ(got.priority, c.priority) << c.name;
  }
}

TEST(IsoName, IdentifiersStayWithin31CharactersAndTheVersion) {
  // Starts at 2 because a name of one dot is the directory itself and is mapped differently. The
  // dot is tried at the start, in the middle and at the end, where base and extension are cut in
  // different ways.
  for (std::size_t length = 2; length < 80; ++length) {
    for (const std::size_t dot : {std::size_t{0}, length / 2, length - 1}) {
      std::string name(length, 'n');
      name[dot] = '.';
      // 33 is the 31 characters and the two of ";1", which a directory does not have.
      EXPECT_LE(iso_name(name, false).identifier.size(), 33u) << name;
      EXPECT_LE(iso_name(name, true).identifier.size(), 31u) << name;
      EXPECT_EQ(
          iso_name(name, false).identifier.substr(iso_name(name, false).identifier.size() - 2),
          ";1");
    }
  }
}

class UniqueNames : public ::testing::Test {
 protected:
  // Entries in list order, the first named first.
  IsoEntry& add(const std::string& name, bool directory = false) {
    auto entry = std::make_unique<IsoEntry>();
    const IsoName iso = iso_name(name, directory);
    entry->name = name;
    entry->identifier = iso.identifier;
    entry->priority = iso.priority;
    entry->is_directory = directory;
    directory_.entries.push_back(std::move(entry));
    return *directory_.entries.back();
  }
  bool unique() { return make_names_unique(directory_, tree_); }

  // make_names_unique leaves the reason for a failure in this tree, where the last test of this
  // fixture reads it.
  IsoTree tree_{0};
  IsoDirectory directory_;
};

TEST_F(UniqueNames, TheLowerPriorityGetsTheNewName) {
  for (const bool tilde_first : {true, false}) {
    directory_.entries.clear();
    // The first reference is the entry added first and the second the one added after it. In the
    // second pass they hold the names the other way round, so the checks below swap them back:
    // priority must decide, not position.
    IsoEntry& tilde = tilde_first ? add("a~1.txt") : add("a1.txt");
    IsoEntry& plain = tilde_first ? add("a1.txt") : add("a~1.txt");
    ASSERT_TRUE(unique());
    EXPECT_EQ((tilde_first ? tilde : plain).identifier, "a1000.txt;1");
    EXPECT_EQ((tilde_first ? plain : tilde).identifier, "a1.txt;1");
  }
}

// All three names are cut to the same 30 letters and have priority 32767. The last entry keeps the
// identifier and the earlier ones get numbers in list order.
TEST_F(UniqueNames, EqualPrioritiesRenameTheEarlierEntry) {
  const std::string base(40, 'q');
  IsoEntry& first = add(base + "1");
  IsoEntry& second = add(base + "2");
  IsoEntry& third = add(base + "3");
  ASSERT_TRUE(unique());
  EXPECT_EQ(third.identifier, std::string(30, 'q') + ".;1");
  // Base and extension are cut to 28 characters before the three name digits.
  EXPECT_EQ(first.identifier, std::string(27, 'q') + "000.;1");
  EXPECT_EQ(second.identifier, std::string(27, 'q') + "001.;1");
}

TEST_F(UniqueNames, CandidatesCountInDigitsThenLetters) {
  // Thirteen equal names leave twelve to rename, enough to pass the step from 009 to 00A.
  std::vector<IsoEntry*> entries;
  for (int k = 0; k < 13; ++k) entries.push_back(&add("#same"));
  ASSERT_TRUE(unique());
  // The last entry keeps the name; the earlier ones move on through 000 ... 009, 00A, 00B.
  EXPECT_EQ(entries.back()->identifier, "same.;1");
  EXPECT_EQ(entries[0]->identifier, "same000.;1");
  EXPECT_EQ(entries[9]->identifier, "same009.;1");
  EXPECT_EQ(entries[10]->identifier, "same00A.;1");
  EXPECT_EQ(entries[11]->identifier, "same00B.;1");
}

TEST_F(UniqueNames, DirectoriesGetNoVersionAndNamesWithoutCharactersGetOne) {
  IsoEntry& one = add("~", true);
  IsoEntry& other = add("#", true);
  IsoEntry& dots = add("..cfg");
  IsoEntry& dots_twin = add("#..cfg");
  ASSERT_TRUE(unique());
  // Dropping the only character leaves an empty identifier, which cannot stand, so both
  // directories get a number and neither keeps its name.
  EXPECT_EQ(one.identifier, "000");
  EXPECT_EQ(other.identifier, "001");
  EXPECT_EQ(dots_twin.identifier, ".000.cfg;1");  // a leading dot splits at the last one
  EXPECT_EQ(dots.identifier, "..cfg;1");
}

TEST_F(UniqueNames, FailsWhenEveryCandidateIsTaken) {
  // Three places with 36 digits and letters give 46,656 candidates. One entry keeps the plain name
  // and 46,657 need a new one, one more than there are.
  for (int k = 0; k < 46'658; ++k) add("#x");
  EXPECT_FALSE(unique());
  EXPECT_NE(tree_.failure().find("unique"), std::string::npos);
}

// In plain byte order a space would come before "." and ";", yet here "a b" follows both. Bytes
// compare as unsigned, so the name that starts with 0xC3 comes last and not first.
TEST(IsoOrder, DotsFirstThenSemicolonThenDotThenBytes) {
  std::vector<std::unique_ptr<IsoEntry>> entries;
  const auto add = [&](std::string id, EntryRole role) {
    entries.push_back(std::make_unique<IsoEntry>());
    entries.back()->identifier = std::move(id);
    entries.back()->role = role;
  };
  // The entries are added out of order, with the dot entries late, so the result must come from
  // the comparison.
  add("A", EntryRole::Named);
  add("a.b;1", EntryRole::Named);
  add("a;1", EntryRole::Named);
  add(std::string(1, '\x01'), EntryRole::DotDot);
  add("a b", EntryRole::Named);
  add("a", EntryRole::Named);
  add("\xC3\xA9", EntryRole::Named);
  add(std::string(1, '\x00'), EntryRole::Dot);
  std::sort(entries.begin(), entries.end(),
            [](const auto& x, const auto& y) { return precedes_in_iso_order(*x, *y); });
  std::vector<std::string> order;
  for (const auto& e : entries) order.push_back(e->identifier);
  const std::vector<std::string> expected = {
      std::string(1, '\x00'), std::string(1, '\x01'), "A", "a", "a;1", "a.b;1", "a b", "\xC3\xA9"};
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace grelm::iso
