// A watch of the mount table wakes at a mount and at an unmount, each change once, and sleeps
// out its time while nothing is mounted. The mounts are made by a child in a mount namespace of
// its own, so nothing else sees them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/mount_table.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

using std::chrono::milliseconds;

// Exit codes of the child: which step went wrong, or that no namespace could be made.
enum Step : int {
  kAllHeld = 0,
  kQuietTableWoke = 1,
  kMountFailed = 2,
  kMountUnseen = 3,
  kChangeSeenTwice = 4,
  kUnmountFailed = 5,
  kUnmountUnseen = 6,
  kNoNamespace = 77,
};

// A private mount namespace, as root or else inside a user namespace of the child's own.
bool enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int watch_mount_and_unmount(const char* folder) {
  if (!enter_private_mounts()) return kNoNamespace;
  MountTableWatch watch;
  if (watch.wait_for_change(milliseconds(50))) return kQuietTableWoke;
  if (::mount("grelm-watch", folder, "tmpfs", 0, "size=64k") != 0) return kMountFailed;
  if (!watch.wait_for_change(milliseconds(5000))) return kMountUnseen;
  if (watch.wait_for_change(milliseconds(50))) return kChangeSeenTwice;
  if (::umount(folder) != 0) return kUnmountFailed;
  if (!watch.wait_for_change(milliseconds(5000))) return kUnmountUnseen;
  return kAllHeld;
}

TEST(MountTableWatchTest, WakesOnceAtEachMountAndUnmountAndSleepsOutAQuietTable) {
  testing::TempFolder folder;
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) ::_exit(watch_mount_and_unmount(folder.path().c_str()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace) {
    GTEST_SKIP() << "NOT RUN: no mount namespace can be made here, as root or in a user namespace";
  }
  EXPECT_EQ(WEXITSTATUS(status), kAllHeld);
}

}  // namespace
}  // namespace grelm::platform
