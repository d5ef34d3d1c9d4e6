// Runs the built grelm binary as a child process, the way a user does, and collects its exit
// status and output.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace grelm::cli_test {

struct RunOptions {
  std::string input;                      // standard input (a file, never a terminal)
  std::optional<rlim_t> file_size_limit;  // bytes a written file may reach
  bool stderr_on_terminal = false;        // stderr on a pseudo-terminal
  std::string cwd;                        // working folder; the test's own when empty
  bool permission_bits_hold = false;      // even root cannot read past a file's mode
};

RunOptions with_input(std::string text);
RunOptions with_file_size_limit(rlim_t bytes);
RunOptions with_stderr_on_terminal();
RunOptions in_folder(std::string cwd);
RunOptions with_permission_bits_holding();

struct RunResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

RunResult run_grelm(const std::vector<std::string>& args, const RunOptions& options = {});
// The same for another program of the build.
RunResult run_program(std::string binary, const std::vector<std::string>& args,
                      const RunOptions& options = {});

}  // namespace grelm::cli_test
