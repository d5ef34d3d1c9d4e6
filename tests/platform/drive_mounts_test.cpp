// The root folder of emulated and unmounted CD-ROM letters is the host's published mount while
// the host runs, and nothing otherwise.
#include "platform/drive_mounts.h"

#include <gtest/gtest.h>

#include "platform/drive_letters.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

class DriveMountsTest : public testing::SysrootFixture {};

TEST_F(DriveMountsTest, EmulatedLettersShowThePublishedMount) {
  const DriveLetter e = *DriveLetter::from_char('E');
  ASSERT_TRUE(assign_drive_letter(e, {DriveKind::EmulatedCdrom, "/discs/a.cue"}));
  // The assignment names a disc image, not a folder, so there is no root until a mount is
  // published.
  EXPECT_FALSE(root_folder(e));
  ASSERT_TRUE(publish_drive_mount(e, "/mnt/grelm/E"));
  EXPECT_EQ(root_folder(e), std::filesystem::path("/mnt/grelm/E"));
  // The ".." cancels MPEGAV before the rest is joined to the published folder.
  EXPECT_EQ(resolve_drive_path("E:\\MPEGAV\\..\\README.TXT"),
            std::filesystem::path("/mnt/grelm/E/README.TXT"));
  ASSERT_TRUE(unpublish_drive_mount(e));
  // The letter is still assigned at this point. Only its folder goes with the mount.
  EXPECT_FALSE(root_folder(e));
}

TEST_F(DriveMountsTest, UnmountedPhysicalDrivesShowThePublishedMount) {
  const DriveLetter d = *DriveLetter::from_char('D');
  // No such device is in the kernel's mount table, so the letter has no mount point of its own and
  // the published one is used.
  ASSERT_TRUE(assign_drive_letter(d, {DriveKind::PhysicalCdrom, "/dev/grelm-no-such-sr"}));
  EXPECT_FALSE(root_folder(d));
  ASSERT_TRUE(publish_drive_mount(d, "/mnt/grelm/D"));
  EXPECT_EQ(root_folder(d), std::filesystem::path("/mnt/grelm/D"));
}

TEST_F(DriveMountsTest, RelativeMountsAreRefused) {
  EXPECT_FALSE(publish_drive_mount(*DriveLetter::from_char('F'), "drives/F"));
}

}  // namespace
}  // namespace grelm::platform
