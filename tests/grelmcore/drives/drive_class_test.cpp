// gm_get_type and gm_maximum: each kind of letter, with the driver running and without it.
#include <gtest/gtest.h>

#include <string>

#include "facts/byte_order.h"
#include "grelmcore/grelmcore.h"
#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "tests/grelmcore/drives/drives_fixture.h"
#include "tests/platform/case_name.h"

namespace grelm::drives::testing {
namespace {

// Gives the answers of gm_get_type names, then checks them against a machine with one letter of
// each kind. A letter is virtual only while the driver runs and claims it; otherwise a virtual
// drive's letter counts as a physical CD-ROM drive. gm_maximum builds on the same classes, adding
// up free and virtual letters. The platform tests then look at the requests behind the answer: 9x
// sends 104 and compares a vendor text, NT sends 0x22010 and reads a yes or no.
constexpr std::int32_t kVirtual = 0;
constexpr std::int32_t kPhysical = 1;
constexpr std::int32_t kFree = 2;
constexpr std::int32_t kOther = 3;

// C the default hard disk, D a physical CD-ROM drive, E and F virtual drives, G a removable
// disk, H a network drive, I a RAM disk, J of a type nobody knows, K an emulated CD-ROM drive,
// L a virtual drive left behind that the driver does not claim; the rest free.
class DriveLettersOfAllKinds : public DrivesTest {
 protected:
  // The letters come before start_driver, which tells the fake driver only about the physical and
  // virtual letters recorded up to then.
  void SetUp() override {
    DrivesTest::SetUp();
    physical_cdrom('D');
    virtual_drive('E');
    virtual_drive('F');
    const auto assign = [](char letter, platform::DriveKind kind, const char* target) {
      // A failed ASSERT leaves only this lambda, so SetUp goes on with the next letter while the
      // test is marked as failed.
      ASSERT_TRUE(
          platform::assign_drive_letter(*platform::DriveLetter::from_char(letter), {kind, target}));
    };
    assign('G', platform::DriveKind::RemovableFolder, "/media/stick");
    assign('H', platform::DriveKind::RemoteFolder, "/mnt/share");
    assign('I', platform::DriveKind::RamDiskFolder, "/dev/shm");
    assign('K', platform::DriveKind::EmulatedCdrom, "/discs/disc.cue");
    ASSERT_TRUE(
        platform::RegistryKey::create(platform::Hive::LocalMachine, "System\\GrelmCD\\DriveLetters")
            ->set_string("J", std::string("tape:/dev/st0\0", 14)));
    start_driver();
  }

  // Assigns the letter directly instead of through virtual_drive, which would record it and have a
  // later start_driver claim it. Only the class test calls this, so L is free in the maximum test.
  void publish_stale_virtual_drive() {
    std::filesystem::create_directories(mount_point('L'));
    ASSERT_TRUE(
        platform::assign_drive_letter(*platform::DriveLetter::from_char('L'),
                                      {platform::DriveKind::VirtualCdrom, mount_point('L')}));
  }
};

struct ClassCase {
  const char* name;
  // An integer and not a char, so that cases can also pass numbers that are no letter, such as -1.
  std::int32_t letter;
  std::int32_t with_driver;
  std::int32_t without_driver;
};

class AnyPlatformDrivesClassTest : public DriveLettersOfAllKinds,
                                   public ::testing::WithParamInterface<ClassCase> {};

TEST_P(AnyPlatformDrivesClassTest, ClassOfTheLetter) {
  publish_stale_virtual_drive();
  const ClassCase& c = GetParam();
  EXPECT_EQ(gm_get_type(c.letter), c.with_driver);
  // The same letter is asked again after the stop, so the class must be worked out anew at each
  // call and not remembered.
  stop_driver();
  EXPECT_EQ(gm_get_type(c.letter), c.without_driver) << "driver not running";
}

// Only E changes its class when the driver stops. L stays physical throughout, since the driver
// never claims it, and whatever is not a capital letter counts as free.
INSTANTIATE_TEST_SUITE_P(Letters, AnyPlatformDrivesClassTest,
                         ::testing::Values(ClassCase{"HardDisk", 'C', kOther, kOther},
                                           ClassCase{"PhysicalCdrom", 'D', kPhysical, kPhysical},
                                           ClassCase{"Virtual", 'E', kVirtual, kPhysical},
                                           ClassCase{"RemovableDisk", 'G', kOther, kOther},
                                           ClassCase{"NetworkDrive", 'H', kOther, kOther},
                                           ClassCase{"RamDisk", 'I', kOther, kOther},
                                           ClassCase{"UnknownType", 'J', kOther, kOther},
                                           ClassCase{"EmulatedCdrom", 'K', kPhysical, kPhysical},
                                           ClassCase{"UnclaimedVirtual", 'L', kPhysical, kPhysical},
                                           ClassCase{"FreeLetter", 'M', kFree, kFree},
                                           ClassCase{"FloppyLetter", 'A', kFree, kFree},
                                           ClassCase{"LowerCaseCode", 'e', kFree, kFree},
                                           ClassCase{"PastZ", 'Z' + 1, kFree, kFree},
                                           ClassCase{"Zero", 0, kFree, kFree},
                                           ClassCase{"Negative", -1, kFree, kFree}),
                         platform::testing::case_name<ClassCase>);

using AnyPlatformDrivesMaximumTest = DriveLettersOfAllKinds;

TEST_F(AnyPlatformDrivesMaximumTest, CountsFreeAndVirtualLettersFromC) {
  // E, F and the 15 free letters M to Z: virtual drives count like free letters.
  EXPECT_EQ(gm_maximum(), 17);
  virtual_drive('M');
  // The driver is already running, so it must be told of M separately; virtual_drive only assigns
  // the letter and records it for the next start.
  driver().add_virtual_drive('M');
  EXPECT_EQ(gm_maximum(), 17) << "a new virtual drive does not shrink it";
  stop_driver();
  // E, F and M now count as CD-ROM drives, which leaves L and N to Z: 1 + 13 = 14.
  EXPECT_EQ(gm_maximum(), 14) << "without the driver the virtual drives are CD-ROM drives";
}

using AnyPlatformDrivesEmptyMachineTest = DrivesTest;

// D to Z are 23 letters, also the largest count that gm_need accepts.
TEST_F(AnyPlatformDrivesEmptyMachineTest, MaximumIsEveryLetterButC) { EXPECT_EQ(gm_maximum(), 23); }

using Win9xDrivesIdentifyTest = Win9xDrivesTest;

TEST_F(Win9xDrivesIdentifyTest, IdentifyBufferIsClearedButForTheLetter) {
  virtual_drive('E');
  start_driver();
  EXPECT_EQ(gm_get_type('E'), kVirtual);
  const std::vector<ReceivedRequest> requests = driver().requests(104);
  ASSERT_EQ(requests.size(), 1u);
  // The vector starts as 40 zeros, so any stray byte after the letter fails the comparison.
  std::vector<std::uint8_t> expected(40);
  expected[0] = 'E';
  EXPECT_EQ(requests[0].input, expected);
  EXPECT_EQ(requests[0].output, expected);
}

TEST_F(Win9xDrivesIdentifyTest, OnlyTheExactVendorTextMarksAVirtualDrive) {
  for (const char letter : {'D', 'E', 'F', 'G'}) physical_cdrom(letter);
  start_driver();
  // These calls come after start_driver, which has already added all four drives with another
  // vendor text; the new text has to replace that one.
  driver().add_physical_drive('D', "Tessal  ");
  driver().add_physical_drive('E', "TESSAL  ");
  driver().add_physical_drive('F', "Tessal Z");
  driver().add_physical_drive('G', "Tessa");
  EXPECT_EQ(gm_get_type('D'), kVirtual) << "the vendor text alone decides";
  EXPECT_EQ(gm_get_type('E'), kPhysical);
  // F differs only in its last character, so all eight are compared and not just the name.
  EXPECT_EQ(gm_get_type('F'), kPhysical);
  EXPECT_EQ(gm_get_type('G'), kPhysical);
}

using NtDrivesIsVirtualTest = NtDrivesTest;

TEST_F(NtDrivesIsVirtualTest, IsVirtualRequestCarriesTheLetterAndZeros) {
  virtual_drive('E');
  physical_cdrom('D');
  start_driver();
  EXPECT_EQ(gm_get_type('E'), kVirtual);
  EXPECT_EQ(gm_get_type('D'), kPhysical);
  // Both letters cost one request each, in the order they were asked; the physical drive is
  // recognised by the driver's answer.
  const std::vector<ReceivedRequest> requests = driver().requests(0x22010);
  ASSERT_EQ(requests.size(), 2u);
  std::vector<std::uint8_t> expected(12);
  expected[0] = 'E';
  EXPECT_EQ(requests[0].input, expected);
  EXPECT_EQ(requests[0].output, expected);
  EXPECT_TRUE(driver().requests(104).empty()) << "NT has no identify request";
}

}  // namespace
}  // namespace grelm::drives::testing
