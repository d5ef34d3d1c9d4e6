// The host's virtual drives in the drive-letter table: free letters, publishing and images.
#include "platform/virtual_drive_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

// Drives the table of drive letters through publishing, unpublishing and noting images, and reads
// the result back through the table itself, the drive type, the path lookup and the list of free
// letters. The fixture's setup takes D and F beside the default C, so E is the first free letter
// and G the next; the expected strings rest on that. The table is kept under the fixture's own
// system root, so each test starts from the same state. The helper here dereferences its result
// unchecked and must be given a valid drive letter.
DriveLetter letter(char c) { return *DriveLetter::from_char(c); }

std::string letters_of(const std::vector<DriveLetter>& letters) {
  std::string text;
  for (const DriveLetter l : letters) {
    text += l.upper();
  }
  return text;
}

// C the default hard disk, D a physical CD-ROM drive, F a folder; this machine's own CD-ROM
// drives left out.
class VirtualDriveLettersTest : public testing::SysrootFixture {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test works on a
  // half-filled table.
  void SetUp() override {
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "System\\GrelmCD")
                    ->set_dword("DetectCdromDrives", 0));
    ASSERT_TRUE(assign_drive_letter(letter('D'), {DriveKind::PhysicalCdrom, "/dev/sr0"}));
    ASSERT_TRUE(assign_drive_letter(letter('F'), {DriveKind::FixedFolder, "/srv"}));
  }
};

TEST_F(VirtualDriveLettersTest, FreeLettersAreTheLowestUnusedFromC) {
  EXPECT_EQ(letters_of(free_drive_letters(3)), "EGH");
  EXPECT_EQ(letters_of(free_drive_letters(0)), "");
  // C to Z are 24 letters, and 24 less the three taken is 21. Asking for more than there are gives
  // a shorter list, not a failure.
  EXPECT_EQ(free_drive_letters(30).size(), 21u) << "C, D and F are taken; A and B never given";
}

TEST_F(VirtualDriveLettersTest, PublishedDriveIsACdromAtItsMountPoint) {
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/grelm/E"));
  EXPECT_EQ(drive_letter_table()[letter('E').index()],
            (DriveLetterEntry{DriveKind::VirtualCdrom, "/run/grelm/E"}));
  EXPECT_EQ(get_drive_type("E:\\"), DriveType::Cdrom);
  EXPECT_EQ(resolve_drive_path("E:\\docs"), std::filesystem::path("/run/grelm/E/docs"));
  // E has now joined C, D and F as taken, so the search goes on at G.
  EXPECT_EQ(letters_of(free_drive_letters(2)), "GH");
}

TEST_F(VirtualDriveLettersTest, OnlyFreeOrVirtualLettersArePublished) {
  for (const char taken : {'C', 'D', 'F'}) {
    // The entry is compared before and after, since a refused publish must also leave the table as
    // it was.
    const std::optional<DriveLetterEntry> before = drive_letter_table()[letter(taken).index()];
    EXPECT_FALSE(publish_virtual_drive(letter(taken), "/run/grelm/x")) << taken;
    EXPECT_EQ(drive_letter_table()[letter(taken).index()], before) << taken;
  }
  EXPECT_FALSE(publish_virtual_drive(letter('E'), "relative")) << "mount points are absolute";
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/old/E"));
  // Publishing a letter that is already virtual succeeds and replaces its mount point.
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/new/E"));
  EXPECT_EQ(root_folder(letter('E')), std::filesystem::path("/run/new/E"));
}

TEST_F(VirtualDriveLettersTest, UnpublishingFreesTheLetterAndForgetsTheImage) {
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/grelm/E"));
  ASSERT_TRUE(note_inserted_image(letter('E'), "/images/disc.gmd"));
  EXPECT_EQ(inserted_image(letter('E')), std::filesystem::path("/images/disc.gmd"));

  ASSERT_TRUE(unpublish_virtual_drive(letter('E')));
  EXPECT_EQ(get_drive_type("E:\\"), DriveType::NoRootDir);
  EXPECT_FALSE(inserted_image(letter('E')));
  // The letter is free by now, so a second unpublish reports false; so does one for D, a physical
  // drive, which keeps its entry.
  EXPECT_FALSE(unpublish_virtual_drive(letter('E')));
  EXPECT_FALSE(unpublish_virtual_drive(letter('D')));
  EXPECT_EQ(get_drive_type("D:\\"), DriveType::Cdrom);
}

TEST_F(VirtualDriveLettersTest, UnpublishingAllLeavesOtherDrives) {
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/grelm/E"));
  ASSERT_TRUE(publish_virtual_drive(letter('G'), "/run/grelm/G"));
  unpublish_virtual_drives();
  // E and G are free again, while F is skipped because its folder entry survived.
  EXPECT_EQ(letters_of(free_drive_letters(2)), "EG");
  EXPECT_EQ(get_drive_type("D:\\"), DriveType::Cdrom);
  EXPECT_EQ(get_drive_type("F:\\"), DriveType::Fixed);
}

TEST_F(VirtualDriveLettersTest, AnEmptyImagePathNotesAnEmptyDrive) {
  ASSERT_TRUE(publish_virtual_drive(letter('E'), "/run/grelm/E"));
  ASSERT_TRUE(note_inserted_image(letter('E'), "/images/a.gmd"));
  // A second image replaces the first without an eject in between.
  ASSERT_TRUE(note_inserted_image(letter('E'), "/images/b.gmd"));
  EXPECT_EQ(inserted_image(letter('E')), std::filesystem::path("/images/b.gmd"));
  // Noting the empty path succeeds; it clears the image while the letter stays published.
  ASSERT_TRUE(note_inserted_image(letter('E'), ""));
  EXPECT_FALSE(inserted_image(letter('E')));
}

}  // namespace
}  // namespace grelm::platform
