// Programs started from argument vectors, waited for or left to run on their own.
#include "platform/process_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

TEST(ProcessLaunchTest, RunAndWaitReportsTheExitStatus) {
  EXPECT_TRUE(run_and_wait("/bin/true", {}));
  EXPECT_FALSE(run_and_wait("/bin/false", {}));
  EXPECT_FALSE(run_and_wait("/no/such/program", {}));
  // A name without a slash is looked up in PATH.
  EXPECT_TRUE(run_and_wait("true", {}));
  EXPECT_FALSE(run_and_wait("false", {}));
  EXPECT_FALSE(run_and_wait("grelm-no-such-program", {}));
}

TEST(ProcessLaunchTest, ArgumentsArriveWordForWord) {
  // The child checks its own arguments: each one whole, none split or expanded.
  const std::vector<std::string> arguments{
      "-c", "test \"$#\" = 2 && test \"$1\" = 'a b' && test \"$2\" = '$HOME;*'", "sh", "a b",
      "$HOME;*"};
  EXPECT_TRUE(run_and_wait("/bin/sh", arguments));
}

TEST(ProcessLaunchTest, DetachedStartTellsWhetherTheProgramStarted) {
  const testing::TempFolder folder;
  const std::filesystem::path not_executable = folder.path() / "script";
  std::ofstream(not_executable) << "#!/bin/sh\n";

  EXPECT_TRUE(start_detached("true", {}));
  EXPECT_TRUE(start_detached("/bin/true", {"ignored"}));
  EXPECT_FALSE(start_detached("/no/such/program", {}));
  EXPECT_FALSE(start_detached("grelm-no-such-program", {}));
  EXPECT_FALSE(start_detached(not_executable.string(), {}));
}

// With an output file, both of the program's output streams are appended to it and it reads
// nothing of the caller's standard input.
TEST(ProcessLaunchTest, DetachedOutputGoesToTheFile) {
  const testing::TempFolder folder;
  const std::filesystem::path log = folder.path() / "program.log";
  std::ofstream(log) << "earlier\n";
  const std::filesystem::path done = folder.path() / "done";
  ASSERT_TRUE(start_detached(
      "/bin/sh", {"-c", "echo out; echo err >&2; cat; : > \"$0\"", done.string()}, log));
  for (int i = 0; i < 200 && !std::filesystem::exists(done); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(done));
  std::ifstream in(log);
  std::string text;
  for (std::string line; std::getline(in, line);) text += line + "\n";
  EXPECT_EQ(text, "earlier\nout\nerr\n");
  EXPECT_FALSE(start_detached("/bin/true", {}, folder.path() / "no" / "such" / "folder.log"));
}

}  // namespace
}  // namespace grelm::platform
