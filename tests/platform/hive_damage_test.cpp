// Damaged hive files: each kind of damage is named with its line, the file is never written over,
// and setting it aside keeps it as "<name>.bad" without replacing an earlier one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/hive_file.h"
#include "platform/hive_location.h"
#include "platform/registry.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

using std::string_literals::operator""s;

// Reads in binary so that zero bytes and line ends compare exactly. A missing file gives an empty
// string, just like an empty one, so callers that care must check that it exists.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The line counts from 1 and is where reading must stop making sense, which for a cut file is its
// last line.
struct DamageCase {
  const char* name;
  std::string text;
  std::size_t line;
};

class HiveDamageTest : public testing::SysrootFixture,
                       public ::testing::WithParamInterface<DamageCase> {
 protected:
  std::filesystem::path hive() const { return hive_path(root(), Hive::LocalMachine); }
  void write_hive(const std::string& text) const {
    // An ofstream doesn't make missing folders, so they come first. The stream is a temporary and
    // closes at the end of its statement, so the text is in the file before a test reads it.
    std::filesystem::create_directories(hive().parent_path());
    std::ofstream(hive(), std::ios::binary) << text;
  }
};

TEST_P(HiveDamageTest, IsNamedWithItsLineAndNeverWrittenOver) {
  const DamageCase& c = GetParam();
  write_hive(c.text);
  const HiveFile file(hive(), "HKEY_LOCAL_MACHINE");
  const auto damage = file.damage();
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->path, hive());
  EXPECT_EQ(damage->line, c.line) << damage->message;
  EXPECT_FALSE(damage->message.empty());

  // While the hive is damaged, both opening and creating a key fail. The comparison after them
  // shows that the refused create left each byte as it was.
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Software"));
  EXPECT_FALSE(RegistryKey::create(Hive::LocalMachine, "Software\\Tessal"));
  EXPECT_EQ(hive_text(Hive::LocalMachine), c.text);

  std::string reason;
  const auto kept = file.set_aside(reason);
  ASSERT_TRUE(kept) << reason;
  EXPECT_EQ(*kept, hive().string() + ".bad");
  EXPECT_FALSE(std::filesystem::exists(hive()));
  EXPECT_EQ(text_of(*kept), c.text);
  // The next change starts a fresh hive.
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Tessal"));
  // The same HiveFile reported damage above, so damage() has to look at the file as it is now and
  // not keep its first answer.
  EXPECT_FALSE(file.damage());
}

const std::string kSound =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n[HKEY_LOCAL_MACHINE\\Software\\Tessal]\n"
    "\"AssignedDL\"=hex(1):45,46\n\"NumDLWanted\"=dword:00000002\n\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, HiveDamageTest,
    ::testing::Values(
        DamageCase{"Junk",
                   "\x7f"
                   "ELF\x02\x01\x01\x00 junk \xff\xfe\n\x01\x02"s,
                   1},
        DamageCase{"NulBytes", std::string(200, '\0'), 1},
        DamageCase{"NoHeader", kSound.substr(10), 1},
        DamageCase{"HalfAFile", kSound.substr(0, 35), 3},  // inside the first key's line
        DamageCase{"CutInsideAHexValue", kSound.substr(0, kSound.find("45,46") + 3), 6},
        DamageCase{"CutInsideADword", kSound.substr(0, kSound.find("0002")), 7},
        DamageCase{"AKeyOfAnotherHive", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", 3}),
    [](const auto& test) { return std::string(test.param.name); });

// Runs without a parameter although the fixture can carry one, so it must not call GetParam().
TEST_F(HiveDamageTest, SoundAndAbsentHivesAreNotDamagedAndNotSetAside) {
  const HiveFile file(hive(), "HKEY_LOCAL_MACHINE");
  std::string reason;
  EXPECT_FALSE(file.damage());
  EXPECT_FALSE(file.set_aside(reason));
  write_hive(kSound);
  EXPECT_FALSE(file.damage());
  EXPECT_FALSE(file.set_aside(reason));
  EXPECT_EQ(reason, "it is not damaged");
  EXPECT_EQ(hive_text(Hive::LocalMachine), kSound);
}

TEST_F(HiveDamageTest, AnEarlierBadCopyIsNeverReplaced) {
  write_hive("junk\n");
  std::ofstream(hive().string() + ".bad") << "earlier";
  const HiveFile file(hive(), "HKEY_LOCAL_MACHINE");
  std::string reason;
  // A plain rename would silently replace the earlier copy. The call has to fail instead and leave
  // both files as they were, which the last two checks confirm.
  EXPECT_FALSE(file.set_aside(reason));
  EXPECT_NE(reason.find("is in the way"), std::string::npos) << reason;
  EXPECT_EQ(hive_text(Hive::LocalMachine), "junk\n");
  EXPECT_EQ(text_of(hive().string() + ".bad"), "earlier");
}

}  // namespace
}  // namespace grelm::platform
