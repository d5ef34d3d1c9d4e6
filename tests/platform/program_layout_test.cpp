// A program finds the suite's files beside it in a build tree and in the installed folders
// relative to it in an installed tree, wherever that tree is copied.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

struct Probe {
  std::string installed;
  std::string shipped;
};

class ProgramLayoutTest : public ::testing::Test {
 protected:
  // Copies the probe to <tree>/bin and runs it there.
  Probe probe(const std::filesystem::path& tree, const std::string& name) {
    const std::filesystem::path bin = tree / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path program = bin / "probe";
    std::filesystem::copy_file(GRELM_LAYOUT_PROBE, program,
                               std::filesystem::copy_options::overwrite_existing);
    FILE* pipe = ::popen((program.string() + " " + name).c_str(), "r");
    char line[4096];
    Probe result;
    if (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) result.installed = line;
    if (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) result.shipped = line;
    if (pipe != nullptr) ::pclose(pipe);
    return result;
  }

  static void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }

  testing::TempFolder temp_;
};

TEST_F(ProgramLayoutTest, ABuildTreeKeepsEverythingBesideThePrograms) {
  const std::filesystem::path tree = temp_.path() / "build";
  touch(tree / "bin" / "GRELM98.PDR");
  touch(tree / "bin" / "GRELM98.REG");
  const Probe found = probe(tree, "GRELM98.REG");
  EXPECT_EQ(found.installed, "installed 0\n");
  EXPECT_EQ(found.shipped, (tree / "bin" / "GRELM98.REG").string() + "\n");
}

TEST_F(ProgramLayoutTest, AnInstalledTreeFindsItsFilesRelativeToThePrograms) {
  const std::filesystem::path tree = temp_.path() / "moved" / "usr";
  const std::filesystem::path library_files =
      (tree / "bin" / GRELM_LIBRARY_FILES_FROM_BINDIR).lexically_normal();
  const std::filesystem::path data_files =
      (tree / "bin" / GRELM_DATA_FILES_FROM_BINDIR).lexically_normal();
  touch(library_files / "GRELM98.REG");
  touch(data_files / "grelmcd.html");

  const Probe driver = probe(tree, "GRELM98.REG");
  EXPECT_EQ(driver.installed, "installed 1\n");
  EXPECT_EQ(driver.shipped, (library_files / "GRELM98.REG").string() + "\n");
  EXPECT_EQ(probe(tree, "grelmcd.html").shipped, (data_files / "grelmcd.html").string() + "\n");
  // A file in neither place is named beside the program, where it is then missing.
  EXPECT_EQ(probe(tree, "GRELMNT.SYS").shipped, (tree / "bin" / "GRELMNT.SYS").string() + "\n");
}

}  // namespace
}  // namespace grelm::platform
