// The fixture of the command-line tests: a fresh temporary folder per test with the system root
// that grelm runs on inside it, file helpers, and grelm runs on files in that folder. At its end
// nothing of the root is left in /dev/shm.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/scoped_env.h"
#include "tests/tools/cli_runner.h"

namespace grelm::cli_test {

class CliTest : public ::testing::Test {
 protected:
  CliTest();
  ~CliTest() override;

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> read_file(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::uint64_t file_size(const std::string& name) const;

  // Writes `source` to "<image>.iso" and packs it into `image` with `options`; the test fails
  // when pack does.
  void pack(const std::vector<std::uint8_t>& source, const std::string& image,
            const std::vector<std::string>& options = {}, const std::string& input = "");

  // Where block `block`'s record starts, from the image's index.
  std::uint32_t record_offset(const std::string& image, std::uint32_t block) const;

  // `grelm info` of an image, as its field lines.
  std::string info(const std::string& image);

  // Kills a grelm process outright and reaps it; its wait status. Its named objects stay behind,
  // as they would after a crash, until a later grelm on the root clears them: the fixture runs
  // grelm until one does at its end, before it checks that nothing is left.
  int kill_outright(pid_t child);
  // Runs grelm on the root until one clears the named objects left; how many runs it took, or
  // nothing when they are still there after 30 s. A killed process's locks go a moment after it
  // is reaped, as the kernel lets go of its mappings, and a grelm that comes before then takes
  // it for a live user and leaves the objects to the next.
  std::optional<int> runs_to_clear_named_objects();

 private:
  std::string folder_;
  platform::testing::ScopedEnv sysroot_;
  bool killed_ = false;
};

// The value on the "Name:" line of `grelm info` or `grelm check` output, or "" without one.
std::string field(const std::string& output, const std::string& name);

}  // namespace grelm::cli_test
