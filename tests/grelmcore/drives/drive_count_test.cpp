// gm_need: what each platform stores, and the numbers and registries that store nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "grelmcore/grelmcore.h"
#include "platform/registry.h"
#include "tests/grelmcore/drives/drives_fixture.h"
#include "tests/platform/case_name.h"

namespace grelm::drives::testing {
namespace {

using std::string_literals::operator""s;

// Checks what gm_need leaves in the registry: 9x stores the number of drives as a dword, NT the
// letters themselves as a string under another key. The two readers below fetch those values, and
// each platform's test also checks that the other's value is absent. A refused count must leave
// the hive exactly as it was, so its whole text is compared before and after. Failed writes are
// brought about through the hive and its lock on disk.
constexpr char kWin9xKey[] = "Software\\Tessal\\GrelmCD";
constexpr char kNtKey[] = "System\\CurrentControlSet\\Services\\GrelmNT\\Parameters";

// A missing key and a missing value both give nullopt, so the tests cannot tell them apart and
// need not.
std::optional<std::uint32_t> drives_wanted() {
  const auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, kWin9xKey);
  return key ? key->query_dword("NumDLWanted") : std::nullopt;
}

std::optional<std::string> assigned_letters() {
  const auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, kNtKey);
  return key ? key->query_string("AssignedDL") : std::nullopt;
}

class AnyPlatformDrivesNeedRefusalTest : public DrivesTest,
                                         public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(AnyPlatformDrivesNeedRefusalTest, CountsOutside1To23WriteNothing) {
  start_driver();
  // Taken after the driver has started, so that only gm_need can account for a difference.
  const std::string before = hive_text(platform::Hive::LocalMachine);
  EXPECT_EQ(gm_need(GetParam()), 0);
  EXPECT_EQ(hive_text(platform::Hive::LocalMachine), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, AnyPlatformDrivesNeedRefusalTest,
                         ::testing::Values(0, 24, -1, 1000));

using AnyPlatformDrivesNeedTest = DrivesTest;

TEST_F(AnyPlatformDrivesNeedTest, MoreThanTheMaximumWritesNothing) {
  // D to X are taken, which leaves Y and Z. A count of 3 is within 1 to 23 and still refused,
  // while exactly 2 is accepted.
  for (char letter = 'D'; letter <= 'X'; ++letter) fixed_disk(letter);
  start_driver();
  ASSERT_EQ(gm_maximum(), 2);
  const std::string before = hive_text(platform::Hive::LocalMachine);
  EXPECT_EQ(gm_need(3), 0);
  EXPECT_EQ(hive_text(platform::Hive::LocalMachine), before);
  EXPECT_EQ(gm_need(2), 1);
}

TEST_F(AnyPlatformDrivesNeedTest, UnwritableRegistryFails) {
  // A hive that cannot be read can neither be opened nor created.
  std::ofstream(platform::hive_path(root(), platform::Hive::LocalMachine)) << "not a hive\n";
  EXPECT_EQ(gm_need(2), 0);
}

TEST_F(AnyPlatformDrivesNeedTest, FailedWriteOfTheValueFails) {
  // Both keys exist beforehand, so on either platform the failure comes from writing the value and
  // not from creating the key.
  ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine, kWin9xKey));
  ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine, kNtKey));
  // The key opens, but no change can take the hive's lock.
  const std::filesystem::path lock =
      platform::hive_path(root(), platform::Hive::LocalMachine).string() + ".lock";
  std::filesystem::remove(lock);
  // A directory in the lock's place cannot be opened as a lock file. The remove comes first
  // because a file of that name would be in the way.
  std::filesystem::create_directory(lock);
  EXPECT_EQ(gm_need(2), 0);
  EXPECT_FALSE(drives_wanted());
  EXPECT_FALSE(assigned_letters());
}

using Win9xDrivesNeedTest = Win9xDrivesTest;

TEST_F(Win9xDrivesNeedTest, StoresTheNumberOfDrives) {
  start_driver();
  EXPECT_EQ(gm_need(3), 1);
  EXPECT_EQ(drives_wanted(), 3u);
  // The second call replaces the first number; nothing is added up.
  EXPECT_EQ(gm_need(23), 1);
  EXPECT_EQ(drives_wanted(), 23u);
  EXPECT_FALSE(assigned_letters());
}

struct LettersCase {
  const char* name;
  std::int32_t count;
  std::string letters;
};

class NtDrivesNeedTest : public NtDrivesTest, public ::testing::WithParamInterface<LettersCase> {};

// C a hard disk, D a physical CD-ROM drive, E free, F a virtual drive, G free, and on.
TEST_P(NtDrivesNeedTest, StoresTheLowestFreeOrVirtualLettersWithoutATerminator) {
  // D is skipped as a physical drive, but F counts although it is in use, because a virtual letter
  // can be assigned again. Two drives therefore give "EF" and not "EG".
  physical_cdrom('D');
  virtual_drive('F');
  start_driver();
  EXPECT_EQ(gm_need(GetParam().count), 1);
  EXPECT_EQ(assigned_letters(), GetParam().letters);
  // One character for each drive: a stored terminating zero would make the size one larger.
  EXPECT_EQ(assigned_letters()->size(), static_cast<std::size_t>(GetParam().count));
  EXPECT_FALSE(drives_wanted());
}

// 22 is the most this machine allows, E to Z, as D is taken.
INSTANTIATE_TEST_SUITE_P(Counts, NtDrivesNeedTest,
                         ::testing::Values(LettersCase{"One", 1, "E"}, LettersCase{"Two", 2, "EF"},
                                           LettersCase{"Four", 4, "EFGH"},
                                           LettersCase{"All", 22, "EFGHIJKLMNOPQRSTUVWXYZ"}),
                         platform::testing::case_name<LettersCase>);

}  // namespace
}  // namespace grelm::drives::testing
