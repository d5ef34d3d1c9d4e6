// Setting up drive letters and the fake driver for the drive function tests.
#include "tests/grelmcore/drives/drives_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::drives::testing {
namespace {

// Read at start-up, before any test changes the environment, as the library read it at load.
const platform::PlatformId kLoadedPlatform = platform::detect_platform_id();

platform::DriveLetter letter_of(char letter) { return *platform::DriveLetter::from_char(letter); }

}  // namespace

platform::PlatformId loaded_platform() { return kLoadedPlatform; }

// The value is written before any letter is assigned, so a fixture that overrides SetUp has to
// call this one first.
void DrivesTest::SetUp() {
  ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine, "System\\GrelmCD")
                  ->set_dword("DetectCdromDrives", 0));
}

void DrivesTest::physical_cdrom(char letter) {
  // The devices are numbered by the letters recorded so far: the first gets /dev/sr0, the next
  // /dev/sr1. The letter is therefore appended only after the assignment.
  const std::string device = "/dev/sr" + std::to_string(physical_letters_.size());
  ASSERT_TRUE(platform::assign_drive_letter(letter_of(letter),
                                            {platform::DriveKind::PhysicalCdrom, device}));
  physical_letters_ += letter;
}

void DrivesTest::virtual_drive(char letter) {
  std::filesystem::create_directories(mount_point(letter));
  // If publishing fails, the ASSERT returns before the letter is recorded, and start_driver will
  // not claim it.
  ASSERT_TRUE(platform::publish_virtual_drive(letter_of(letter), mount_point(letter)));
  virtual_letters_ += letter;
}

// The letter is not recorded, since the driver is told of CD-ROM drives only.
void DrivesTest::fixed_disk(char letter) {
  ASSERT_TRUE(platform::assign_drive_letter(
      letter_of(letter), {platform::DriveKind::FixedFolder, folder_.path() / "disk"}));
}

std::filesystem::path DrivesTest::mount_point(char letter) const {
  return folder_.path() / "mounts" / std::string(1, letter);
}

FakeDriver& DrivesTest::start_driver() {
  // Replaces any earlier driver, so references to that one become invalid. Letters registered
  // after this call must be added to the new driver by hand.
  driver_ = std::make_unique<FakeDriver>(kLoadedPlatform);
  for (const char letter : virtual_letters_) {
    driver_->add_virtual_drive(letter);
  }
  for (const char letter : physical_letters_) {
    // This vendor text differs from the one that marks virtual drives, so these letters are
    // classed as physical.
    driver_->add_physical_drive(letter, "HL-DT-ST");
  }
  return *driver_;
}

std::string DrivesTest::shell_launches() const {
  // Without a log the stream fails to open and the result is an empty string, which the tests read
  // as nothing launched.
  std::ifstream file(folder_.path() / "shell.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Win9xDrivesTest::SetUp() {
  if (kLoadedPlatform != platform::PlatformId::Windows9x) {
    // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body, so nothing is
    // set up on the wrong platform.
    GTEST_SKIP() << "runs with GRELM_PLATFORM=9x";
  }
  DrivesTest::SetUp();
}

void NtDrivesTest::SetUp() {
  if (kLoadedPlatform != platform::PlatformId::WindowsNt) {
    GTEST_SKIP() << "runs with GRELM_PLATFORM=nt";
  }
  DrivesTest::SetUp();
}

}  // namespace grelm::drives::testing
