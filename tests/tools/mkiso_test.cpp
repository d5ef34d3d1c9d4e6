// grelm mkiso of a folder holding a file it cannot read: the build fails, says which file and
// why, and leaves no image that passes for the folder's copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/tools/cli_fixture.h"
#include "tests/tools/sample_data.h"

namespace grelm::cli_test {
namespace {

TEST_F(CliTest, AFileThatCannotBeReadFailsMkisoNamingIt) {
  std::filesystem::create_directory(path("folder"));
  write_file("folder/readable.txt", sample_sectors(Content::Text, 3));
  write_file("folder/secret.bin", sample_sectors(Content::Mixed, 20));
  ASSERT_EQ(::chmod(path("folder/secret.bin").c_str(), 0), 0);
  const RunResult result =
      run_grelm({"mkiso", path("folder"), path("disc.gmd")}, with_permission_bits_holding());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot open " + path("folder/secret.bin") + ": Permission denied"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find("Made"), std::string::npos) << result.out;
  EXPECT_FALSE(exists("disc.gmd"));
}

}  // namespace
}  // namespace grelm::cli_test
