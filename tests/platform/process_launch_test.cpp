// Programs started from argument vectors, waited for or left to run on their own.
#include "platform/process_launch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

TEST(ProcessLaunchTest, RunAndWaitReportsTheExitStatus) {
  EXPECT_TRUE(run_and_wait("/bin/true", {}));
  EXPECT_FALSE(run_and_wait("/bin/false", {}));
  EXPECT_FALSE(run_and_wait("/no/such/program", {}));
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

}  // namespace
}  // namespace grelm::platform
