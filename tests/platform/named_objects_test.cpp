// Named mutexes and shared sections across threads and processes of one played machine.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/named_mutex.h"
#include "platform/shared_section.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

using namespace std::chrono_literals;

class NamedObjectsTest : public testing::SysrootFixture {
 protected:
  // Runs `child` in a forked process; its exit status.
  template <typename Child>
  static int in_child(Child child) {
    const pid_t pid = ::fork();
    // _exit ends the child without running static destructors or exit handlers, so it never
    // carries on with the parent's tests. Locals of `child` are still destroyed when it returns.
    // Only the low 8 bits of the result reach the parent, so `child` should return 0 to 255.
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status. It gives -1, which no child can return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(NamedObjectsTest, MutexIsRecursiveForItsHolder) {
  auto mutex = NamedMutex::open("recursive");
  ASSERT_TRUE(mutex);
  ASSERT_TRUE(mutex->lock_for(10ms));
  ASSERT_TRUE(mutex->lock_for(10ms));
  // Two locks need two unlocks, so after this one the mutex is still held.
  mutex->unlock();
  bool other_got_it = true;
  // The try has to come from another thread, since the holder's own thread would simply lock once
  // more. The flag starts as true, so the check passes only if the thread really was refused.
  std::thread([&] { other_got_it = NamedMutex::open("recursive")->lock_for(50ms); }).join();
  EXPECT_FALSE(other_got_it);
  mutex->unlock();
  std::thread([&] {
    auto again = NamedMutex::open("recursive");
    other_got_it = again->lock_for(50ms);
    // Unlocked only when the lock was won, on the same thread that took it.
    if (other_got_it) again->unlock();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST_F(NamedObjectsTest, AnotherProcessWaitsUntilTheTimeLimit) {
  auto mutex = NamedMutex::open("shared");
  ASSERT_TRUE(mutex && mutex->lock_for(10ms));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(in_child([] { return NamedMutex::open("shared")->lock_for(200ms) ? 1 : 0; }), 0);
  // The steady clock can't be set back, so the time taken shows that the child waited out its
  // limit and didn't give up early.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
  mutex->unlock();
  EXPECT_EQ(in_child([] { return NamedMutex::open("shared")->lock_for(200ms) ? 1 : 0; }), 1);
}

TEST_F(NamedObjectsTest, AHolderThatDiesGivesTheMutexUp) {
  // The child ends while it holds the mutex.
  ASSERT_EQ(in_child([] {
              // Static, so that it isn't destroyed when the lambda returns. _exit then ends the
              // process with the lock still held, where a local would have been destroyed first.
              static std::optional<NamedMutex> held = NamedMutex::open("orphan");
              return held && held->lock_for(10ms) ? 1 : 0;
            }),
            1);
  auto mutex = NamedMutex::open("orphan");
  // The 1 from the child proves that it held the mutex, so getting it here means that a dead
  // holder doesn't block the next one.
  EXPECT_TRUE(mutex->lock_for(100ms));
  mutex->unlock();
}

TEST_F(NamedObjectsTest, ProcessesShareTheSectionWhileOneUsesIt) {
  bool existed = true;
  // The flag starts as the opposite of the expected answer, which shows that open sets it.
  auto section = SharedSection::open("section", 64, existed);
  ASSERT_TRUE(section);
  EXPECT_FALSE(existed);
  section->bytes()[5] = 42;
  EXPECT_EQ(in_child([] {
              bool seen = false;
              auto other = SharedSection::open("section", 64, seen);
              // 0 can't be mistaken for the expected 42, so a child that found no existing section
              // fails the test.
              if (!other || !seen) return 0;
              other->bytes()[6] = 7;
              return int{other->bytes()[5]};
            }),
            42);
  // The child wrote this byte through its own handle. Ordinary memory would have been copied at
  // the fork, and the parent would still see its old value.
  EXPECT_EQ(section->bytes()[6], 7);
}

TEST_F(NamedObjectsTest, WhatDeadProcessesLeftGoesWithTheLastUser) {
  ASSERT_EQ(in_child([] {
              bool existed = true;
              // A local of the lambda, so it is destroyed before the child exits. The child was
              // the only user, and the parent must then get a new section of zeros rather than the
              // 9.
              auto section = SharedSection::open("left", 64, existed);
              section->bytes()[0] = 9;
              return existed ? 0 : 1;
            }),
            1);
  bool existed = true;
  auto section = SharedSection::open("left", 64, existed);
  ASSERT_TRUE(section);
  EXPECT_FALSE(existed);
  EXPECT_EQ(section->bytes()[0], 0);
}

TEST_F(NamedObjectsTest, NamesOfOtherSystemRootsAreOtherObjects) {
  bool existed = true;
  auto section = SharedSection::open("scoped", 16, existed);
  section->bytes()[0] = 1;
  // The name of an object depends on this variable when it is opened, so the first section has to
  // be opened before the change. It stays open throughout, so a shared name would show up as an
  // existing section with a 1 in it.
  testing::ScopedEnv other_root("GRELM_SYSROOT", root().string() + "-other");
  bool other_existed = true;
  auto other = SharedSection::open("scoped", 16, other_existed);
  EXPECT_FALSE(other_existed);
  EXPECT_EQ(other->bytes()[0], 0);
}

TEST_F(NamedObjectsTest, TheLastUserTakesTheObjectAlong) {
  // Shared memory names begin with a slash that their files in /dev/shm don't have. The prefix
  // fits both the ".mutex" and the ".section" object of this name.
  const std::string prefix = shared_object_name("gone").substr(1);
  const auto named = [&prefix] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
      count += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
    }
    return count;
  };
  {
    bool existed = true;
    auto section = SharedSection::open("gone", 16, existed);
    auto mutex = NamedMutex::open("gone");
    ASSERT_TRUE(section && mutex);
    EXPECT_EQ(named(), 2u);
    // A second handle to the same mutex adds no file, and closing it must not remove the one that
    // the first handle still uses.
    auto second = NamedMutex::open("gone");
    second.reset();
    EXPECT_EQ(named(), 2u);  // the first handle keeps the mutex
  }
  EXPECT_EQ(named(), 0u);
}

// A user who makes the object first, readable and writable by all, and holds its gate: as root
// the child becomes that user (uid 65534) before it makes the object. Reports through `ready`.
pid_t hostile_holder(const std::string& object, int ready) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The group goes first, because after setuid the process no longer has the right to change it.
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
  ::umask(0);
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT, 0666);
  // The braces zero the other fields: l_start, so that the lock covers bytes 0 and 1, and l_pid,
  // which must be 0 for F_OFD_SETLK.
  struct flock gate {};
  gate.l_type = F_WRLCK;
  gate.l_whence = SEEK_SET;
  gate.l_len = 2;
  // F_OFD_SETLK fails at once instead of waiting, so the parent gets its answer either way. The
  // child then pauses with the file open, which keeps the lock held until it is killed.
  const char answer =
      fd >= 0 && ::ftruncate(fd, 4096) == 0 && ::fcntl(fd, F_OFD_SETLK, &gate) == 0 ? 'y' : 'n';
  [[maybe_unused]] const ssize_t written = ::write(ready, &answer, 1);
  ::pause();
  ::_exit(0);
}

TEST_F(NamedObjectsTest, AnObjectAnotherUserMadeIsRefusedAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Must name the very object that NamedMutex::open makes for the name used below, with the
  // ".mutex" ending.
  const std::string object = shared_object_name("grelm_vondel32_main_mutex.mutex");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t holder = hostile_holder(object, pipe_ends[1]);
  char answer = 0;
  // Waits for the child's report, so that the object and its lock are there before the mutex is
  // opened.
  ASSERT_EQ(::read(pipe_ends[0], &answer, 1), 1);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_EQ(answer, 'y');

  ::testing::internal::CaptureStderr();
  const auto before = std::chrono::steady_clock::now();
  const auto mutex = NamedMutex::open("grelm_vondel32_main_mutex");
  const auto took = std::chrono::steady_clock::now() - before;
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::shm_unlink(object.c_str());
  EXPECT_FALSE(mutex);
  // The gate is held for as long as the child lives, so a quick answer shows that the owner is
  // checked without waiting for the gate.
  EXPECT_LT(took, 1s);
  EXPECT_NE(said.find("/dev/shm" + object), std::string::npos) << said;
  EXPECT_NE(said.find("belongs to user 65534"), std::string::npos) << said;
}

TEST_F(NamedObjectsTest, OwnObjectsOfOtherModesAreRefusedAndNewOnesAre0600) {
  const std::string object = shared_object_name("loose.section");
  // The umask takes bits away from the mode of a new file. At 0 the object below gets exactly
  // 0644.
  const mode_t old_mask = ::umask(0);
  // O_EXCL makes this fail if the name is already there, so the mode is certain to be the one
  // given here.
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ::testing::internal::CaptureStderr();
  bool existed = false;
  EXPECT_FALSE(SharedSection::open("loose", 16, existed));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("its mode is 0644, not 0600"), std::string::npos) << said;
  ::shm_unlink(object.c_str());

  // Made by us under the loosest and the tightest umask: exactly 0600 either way.
  for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
    ::umask(mask);
    // Closed at the end of each round, so the second round makes a new object. Under the mask 0277
    // a mode of 0600 given at creation would come out as 0400, so the mode has to be set
    // afterwards as well.
    auto section = SharedSection::open("tight", 16, existed);
    ASSERT_TRUE(section) << mask;
    struct stat status {};
    ASSERT_EQ(::stat(("/dev/shm" + shared_object_name("tight.section")).c_str(), &status), 0);
    // 07777 keeps the permission bits and the three special bits and drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << mask;
  }
  ::umask(old_mask);
}

}  // namespace
}  // namespace grelm::platform
