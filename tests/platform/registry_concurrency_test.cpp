// Processes writing the same hive at once must not lose each other's values.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/registry.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

constexpr int kWriters = 4;
constexpr int kValuesPerWriter = 50;

std::string value_name(int writer, int index) {
  return "Writer" + std::to_string(writer) + "Value" + std::to_string(index);
}

std::uint32_t value_number(int writer, int index) {
  return static_cast<std::uint32_t>(writer * 1000 + index);
}

// Runs in a forked child: waits for the start signal, then writes its values one by one.
[[noreturn]] void write_values(int writer, int start_signal) {
  char start;
  const bool started = ::read(start_signal, &start, 1) == 0;  // end of file: everyone go
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, "Software\\Shared");
  bool all_written = started && key.has_value();
  for (int index = 0; all_written && index < kValuesPerWriter; ++index) {
    all_written = key->set_dword(value_name(writer, index), value_number(writer, index));
  }
  ::_exit(all_written ? 0 : 1);
}

using RegistryConcurrencyTest = testing::SysrootFixture;

TEST_F(RegistryConcurrencyTest, ConcurrentWritersLoseNoValues) {
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Shared"));
  int start_pipe[2];
  ASSERT_EQ(::pipe(start_pipe), 0);
  pid_t writers[kWriters];
  for (int writer = 0; writer < kWriters; ++writer) {
    writers[writer] = ::fork();
    ASSERT_GE(writers[writer], 0);
    if (writers[writer] == 0) {
      ::close(start_pipe[1]);
      write_values(writer, start_pipe[0]);
    }
  }
  ::close(start_pipe[0]);
  ::close(start_pipe[1]);  // releases all writers at once

  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, "Software\\Shared");
  ASSERT_TRUE(key);
  int present = 0;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kValuesPerWriter; ++index) {
      present += key->query_dword(value_name(writer, index)) == value_number(writer, index);
    }
  }
  EXPECT_EQ(present, kWriters * kValuesPerWriter);
}

}  // namespace
}  // namespace grelm::platform
