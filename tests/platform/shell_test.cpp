// The shell switched off, as in tests and CI: what it would have started, noted line by line.
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

// Points the shell at a log file in a fresh folder, so that a launch becomes a line of text there
// instead of a running program. Each test calls the shell functions and compares the whole log:
// the handler's name, then its arguments, separated by tabs and ended by a newline.
class ShellTest : public testing::SysrootFixture {
 protected:
  std::string launches() const {
    // If nothing was noted the file may not exist; the unopened stream then adds no characters and
    // the result is "".
    std::ifstream file(log_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  // Members are built in this order: log_ needs the folder's path, and log_variable_ needs log_.
  // Destruction runs backwards, so the variables are restored before the folder goes.
  testing::TempFolder folder_;
  std::filesystem::path log_ = folder_.path() / "shell.log";
  testing::ScopedEnv shell_{"GRELM_SHELL", "off"};
  testing::ScopedEnv log_variable_{"GRELM_SHELL_LOG", log_.string()};
};

TEST_F(ShellTest, OpenNotesTheHandlerAndTheFolder) {
  EXPECT_TRUE(shell_open("/srv/images"));
  EXPECT_TRUE(shell_open("/srv/with space"));
  EXPECT_EQ(launches(), "xdg-open\t/srv/images\nxdg-open\t/srv/with space\n");
}

TEST_F(ShellTest, DrivePathsOpenUnderTheLettersRootFolder) {
  ASSERT_TRUE(
      assign_drive_letter(*DriveLetter::from_char('E'), {DriveKind::VirtualCdrom, "/run/grelm/E"}));
  EXPECT_TRUE(shell_open("E:\\"));
  EXPECT_TRUE(shell_open("E:\\docs\\readme.txt"));
  EXPECT_EQ(launches(), "xdg-open\t/run/grelm/E\nxdg-open\t/run/grelm/E/docs/readme.txt\n");
}

TEST_F(ShellTest, PathsThatLeadNowhereOpenNothing) {
  EXPECT_FALSE(shell_open("Q:\\"));
  EXPECT_FALSE(shell_open(""));
  EXPECT_EQ(launches(), "");
}

TEST_F(ShellTest, RelativePathsOpenAsAbsoluteOnes) {
  // The name looks like an option; as an absolute path it can no longer be taken for one by the
  // handler.
  EXPECT_TRUE(shell_open("--help"));
  EXPECT_EQ(launches(),
            "xdg-open\t" + (std::filesystem::current_path() / "--help").string() + "\n");
}

TEST_F(ShellTest, SeparatorsInsideArgumentsAreEscaped) {
  EXPECT_TRUE(shell_open("/a\tb\nc\\d"));
  EXPECT_EQ(launches(), "xdg-open\t/a\\tb\\nc\\\\d\n");
}

TEST_F(ShellTest, RegistryImportNotesRegeditSilently) {
  EXPECT_TRUE(shell_import_registry_file("/opt/grelm/GRELM98.REG"));
  EXPECT_EQ(launches(), "regedit\t/s\t/opt/grelm/GRELM98.REG\n");
}

TEST_F(ShellTest, RegistrySettingSwitchesTheShellOff) {
  // Lifts the fixture's "off", so that the registry value is what switches the shell off; the log
  // variable stays set.
  const testing::ScopedEnv unset("GRELM_SHELL", std::nullopt);
  ASSERT_TRUE(
      RegistryKey::create(Hive::LocalMachine, "System\\GrelmCD")->set_dword("ShellEnabled", 0));
  EXPECT_TRUE(shell_import_registry_file("/opt/grelm/GRELM98.REG"));
  EXPECT_EQ(launches(), "regedit\t/s\t/opt/grelm/GRELM98.REG\n");
}

}  // namespace
}  // namespace grelm::platform
