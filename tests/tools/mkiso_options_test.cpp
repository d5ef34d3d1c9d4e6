// grelm mkiso's Linux options on the command line: --unique-joliet lists each Joliet name it made
// up, and without it the same folder fails with the names that agree.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/cli_fixture.h"

namespace grelm::cli_test {
namespace {

TEST_F(CliTest, UniqueJolietListsTheNamesItMadeUp) {
  const std::string folder = path("folder");
  std::filesystem::create_directories(folder);
  const std::string stem(66, 'p');
  write_file("folder/" + stem + "-a.1.gz", {1});
  write_file("folder/" + stem + "-b.1.gz", {2});

  const RunResult plain = run_grelm({"mkiso", folder, path("plain.gmd")});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.err.find("agree in their first 64 characters"), std::string::npos) << plain.err;
  EXPECT_FALSE(exists("plain.gmd"));

  const RunResult unique = run_grelm(
      {"mkiso", "--unique-joliet", "--keep-links", "--unix-modes", folder, path("unique.gmd")});
  EXPECT_EQ(unique.exit_code, 0) << unique.err;
  EXPECT_NE(unique.out.find("Joliet name of " + folder + "/" + stem +
                            "-b.1.gz: " + std::string(62, 'p') + "~1\n"),
            std::string::npos)
      << unique.out;
  EXPECT_EQ(unique.out.find(stem + "-a.1.gz:"), std::string::npos) << unique.out;
}

}  // namespace
}  // namespace grelm::cli_test
