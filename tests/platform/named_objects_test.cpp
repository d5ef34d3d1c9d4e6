// Named mutexes and shared sections across threads and processes of one played machine.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(NamedObjectsTest, MutexIsRecursiveForItsHolder) {
  auto mutex = NamedMutex::open("recursive");
  ASSERT_TRUE(mutex);
  ASSERT_TRUE(mutex->lock_for(10ms));
  ASSERT_TRUE(mutex->lock_for(10ms));
  mutex->unlock();
  bool other_got_it = true;
  std::thread([&] { other_got_it = NamedMutex::open("recursive")->lock_for(50ms); }).join();
  EXPECT_FALSE(other_got_it);
  mutex->unlock();
  std::thread([&] {
    auto again = NamedMutex::open("recursive");
    other_got_it = again->lock_for(50ms);
    if (other_got_it) again->unlock();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST_F(NamedObjectsTest, AnotherProcessWaitsUntilTheTimeLimit) {
  auto mutex = NamedMutex::open("shared");
  ASSERT_TRUE(mutex && mutex->lock_for(10ms));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(in_child([] { return NamedMutex::open("shared")->lock_for(200ms) ? 1 : 0; }), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
  mutex->unlock();
  EXPECT_EQ(in_child([] { return NamedMutex::open("shared")->lock_for(200ms) ? 1 : 0; }), 1);
}

TEST_F(NamedObjectsTest, AHolderThatDiesGivesTheMutexUp) {
  // The child ends while it holds the mutex.
  ASSERT_EQ(in_child([] {
              static std::optional<NamedMutex> held = NamedMutex::open("orphan");
              return held && held->lock_for(10ms) ? 1 : 0;
            }),
            1);
  auto mutex = NamedMutex::open("orphan");
  EXPECT_TRUE(mutex->lock_for(100ms));
  mutex->unlock();
}

TEST_F(NamedObjectsTest, ProcessesShareTheSectionWhileOneUsesIt) {
  bool existed = true;
  auto section = SharedSection::open("section", 64, existed);
  ASSERT_TRUE(section);
  EXPECT_FALSE(existed);
  section->bytes()[5] = 42;
  EXPECT_EQ(in_child([] {
              bool seen = false;
              auto other = SharedSection::open("section", 64, seen);
              if (!other || !seen) return 0;
              other->bytes()[6] = 7;
              return int{other->bytes()[5]};
            }),
            42);
  EXPECT_EQ(section->bytes()[6], 7);
}

TEST_F(NamedObjectsTest, WhatDeadProcessesLeftGoesWithTheLastUser) {
  ASSERT_EQ(in_child([] {
              bool existed = true;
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
  testing::ScopedEnv other_root("GRELM_SYSROOT", root().string() + "-other");
  bool other_existed = true;
  auto other = SharedSection::open("scoped", 16, other_existed);
  EXPECT_FALSE(other_existed);
  EXPECT_EQ(other->bytes()[0], 0);
}

TEST_F(NamedObjectsTest, TheLastUserTakesTheObjectAlong) {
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
    auto second = NamedMutex::open("gone");
    second.reset();
    EXPECT_EQ(named(), 2u);  // the first handle keeps the mutex
  }
  EXPECT_EQ(named(), 0u);
}

}  // namespace
}  // namespace grelm::platform
