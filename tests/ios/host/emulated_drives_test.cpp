// The host's emulated drives follow the letter table; attaching and detaching a letter again and
// again leaves the host's memory as it was.
#include "ios/emulated_drives.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "ios/supervisor.h"
#include "platform/drive_letters.h"
#include "platform/drive_mounts.h"
#include "tests/cdrom/disc_files.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::ios {
namespace {

// Bytes in chunks handed out, over every allocator arena and the chunks mapped of their own: what
// the program holds, whatever the arenas keep in reserve or a new thread's arena adds.
std::size_t bytes_in_use() {
  const struct mallinfo2 figures = ::mallinfo2();
  return figures.uordblks + figures.hblkhd;
}

class EmulatedDrivesTest : public platform::testing::SysrootFixture {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root());
    for (const char* name : {"a", "b"}) {
      sheets_.push_back(platform::testing::write_disc(root(), name, {{"MODE1/2048", 20}}));
    }
  }
  // Names disc `which` for the letter, or frees it, and lets the drives follow.
  void set_letter(std::optional<std::size_t> which, EmulatedDrives& drives) {
    if (which) {
      ASSERT_TRUE(platform::assign_drive_letter(
          letter(), {platform::DriveKind::EmulatedCdrom, sheets_[*which]}));
    } else {
      ASSERT_TRUE(platform::remove_drive_letter(letter()));
    }
    drives.refresh();
  }
  std::filesystem::path mount_point() const { return root() / "drives" / "R"; }

  static platform::DriveLetter letter() { return *platform::DriveLetter::from_char('R'); }
  std::vector<std::filesystem::path> sheets_;
};

TEST_F(EmulatedDrivesTest, ALetterAttachedAndDetachedIsMountedAndUnmounted) {
  IoSupervisor supervisor([] { return '\0'; });
  EmulatedDrives drives(supervisor, [this](char) { return mount_point(); });
  set_letter(0, drives);
  EXPECT_EQ(platform::published_drive_mount(letter()), mount_point());
  EXPECT_NE(supervisor.dcb_of_letter('R'), nullptr);
  set_letter(std::nullopt, drives);
  EXPECT_FALSE(platform::published_drive_mount(letter()));
  EXPECT_EQ(supervisor.dcb_of_letter('R'), nullptr);
}

// 1,000 cycles: the memory in use grows by less than 64 bytes a cycle (a drive record is
// several kilobytes).
TEST_F(EmulatedDrivesTest, AThousandAttachDetachCyclesKeepMemoryFlat) {
  IoSupervisor supervisor([] { return '\0'; });
  EmulatedDrives drives(supervisor, [this](char) { return mount_point(); });
  for (int cycle = 0; cycle < 50; ++cycle) set_letter(cycle % 2, drives);
  const std::size_t before = bytes_in_use();
  constexpr int kCycles = 1000;
  for (int cycle = 0; cycle < kCycles; ++cycle) set_letter(cycle % 2, drives);
  const std::size_t after = bytes_in_use();
  std::printf("in use before %zu, after %d cycles %zu bytes\n", before, kCycles, after);
  EXPECT_LT(after, before + 64 * kCycles);
  set_letter(std::nullopt, drives);
}

}  // namespace
}  // namespace grelm::ios
