// grelm install, need, drives, insert and eject against a fake 9x driver served by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "platform/virtual_drive_letters.h"
#include "tests/grelmcore/drives/fake_driver.h"
#include "tests/platform/scoped_env.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/sample_data.h"

namespace grelm::cli_test {
namespace {

using drives::testing::FakeDriver;
using platform::testing::ScopedEnv;

platform::DriveLetter letter(char c) { return *platform::DriveLetter::from_char(c); }

// A system root of the test's own: C the default hard disk, D a physical CD-ROM drive, E a
// virtual drive of the running fake driver, the rest free; the shell off, its launches noted.
class DriveCommandsTest : public CliTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine, "System\\GrelmCD")
                    ->set_dword("DetectCdromDrives", 0));
    ASSERT_TRUE(platform::assign_drive_letter(letter('D'),
                                              {platform::DriveKind::PhysicalCdrom, "/dev/sr0"}));
    ASSERT_TRUE(platform::publish_virtual_drive(letter('E'), path("mnt-E")));
    driver_ = std::make_unique<FakeDriver>(platform::PlatformId::Windows9x);
    driver_->add_virtual_drive('E');
    driver_->add_physical_drive('D', "HL-DT-ST");
  }

  FakeDriver& driver() { return *driver_; }
  std::string shell_launches() const {
    std::ifstream file(path("shell.log"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  ScopedEnv sysroot_{"GRELM_SYSROOT", path("sysroot")};
  ScopedEnv platform_{"GRELM_PLATFORM", "9x"};
  ScopedEnv shell_{"GRELM_SHELL", "off"};
  ScopedEnv shell_log_{"GRELM_SHELL_LOG", path("shell.log")};
  std::unique_ptr<FakeDriver> driver_;
};

TEST_F(DriveCommandsTest, InsertAndEjectAVirtualDrive) {
  pack(sample_sectors(Content::Mixed, 40), "disc.gmd");
  const RunResult inserted = run_grelm({"insert", "e:", path("disc.gmd")});
  EXPECT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(driver().inserted_path('E'), path("disc.gmd"));
  EXPECT_EQ(shell_launches(), "");

  const RunResult ejected = run_grelm({"eject", "E"});
  EXPECT_EQ(ejected.exit_code, 0) << ejected.err;
  EXPECT_EQ(driver().image_type('E'), drives::testing::kEmpty);
}

TEST_F(DriveCommandsTest, InsertCanOpenTheDrivesFolder) {
  pack(sample_sectors(Content::Text, 40), "disc.gmd");
  EXPECT_EQ(run_grelm({"insert", "E", path("disc.gmd"), "--open"}).exit_code, 0);
  EXPECT_EQ(shell_launches(), "xdg-open\t" + path("mnt-E") + "\n");
}

struct PasswordCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  int exit_code;
};

void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.name; }

class InsertPasswordTest : public DriveCommandsTest,
                           public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(InsertPasswordTest, ProtectedImagesGoInOnlyWithTheirPassword) {
  const PasswordCase& c = GetParam();
  pack(sample_sectors(Content::Mixed, 40), "locked.gmd", {"--password"}, "secret\n");
  std::vector<std::string> args{"insert", "E", path("locked.gmd")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult result = run_grelm(args, with_input(c.input));
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(driver().requests(101).size(), c.exit_code == 0 ? 1u : 0u)
      << "nothing is sent before the password is accepted";
}

INSTANTIATE_TEST_SUITE_P(Passwords, InsertPasswordTest,
                         ::testing::Values(PasswordCase{"Right", {"--password"}, "secret\n", 0},
                                           PasswordCase{"Wrong", {"--password"}, "Secret\n", 1},
                                           PasswordCase{"NoneGiven", {"--password"}, "", 1},
                                           PasswordCase{"OptionMissing", {}, "secret\n", 1}),
                         [](const ::testing::TestParamInfo<PasswordCase>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(DriveCommandsTest, OnlyImagesGoIntoOnlyVirtualDrives) {
  pack(sample_sectors(Content::Mixed, 40), "disc.gmd");
  write_file("not-an-image.gmd", std::vector<std::uint8_t>(4096, 'x'));
  EXPECT_EQ(run_grelm({"insert", "E", path("not-an-image.gmd")}).exit_code, 1);
  EXPECT_EQ(run_grelm({"insert", "E", path("missing.gmd")}).exit_code, 1);
  for (const char* other : {"C", "D", "F"}) {
    const RunResult result = run_grelm({"insert", other, path("disc.gmd")});
    EXPECT_EQ(result.exit_code, 1) << other;
    EXPECT_NE(result.err.find("is not a virtual drive"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(driver().requests(101).empty());
}

TEST_F(DriveCommandsTest, EjectOfOtherDrives) {
  EXPECT_EQ(run_grelm({"eject", "D"}).exit_code, 0) << "a physical drive has nothing to eject";
  EXPECT_EQ(run_grelm({"eject", "C"}).exit_code, 1);
  EXPECT_EQ(run_grelm({"eject", "F:"}).exit_code, 1);
  EXPECT_TRUE(driver().requests(102).empty());
}

TEST_F(DriveCommandsTest, DrivesListsTheLettersInUse) {
  pack(sample_sectors(Content::Mixed, 40), "disc.gmd");
  ASSERT_EQ(run_grelm({"insert", "E", path("disc.gmd")}).exit_code, 0);
  ASSERT_TRUE(platform::note_inserted_image(letter('E'), path("disc.gmd")));
  const RunResult result = run_grelm({"drives"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    rows.emplace_back(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>());
  }
  ASSERT_EQ(rows.size(), 4u) << result.out;
  EXPECT_EQ(rows[1], (std::vector<std::string>{"C:", "other", "-", "/"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"D:", "CD-ROM", "-", "-"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"E:", "virtual", path("disc.gmd"), path("mnt-E")}));
}

TEST_F(DriveCommandsTest, NeedStoresACountTheMachineCanHold) {
  EXPECT_EQ(run_grelm({"need", "3"}).exit_code, 0);
  EXPECT_EQ(platform::RegistryKey::open(platform::Hive::LocalMachine, "Software\\Tessal\\GrelmCD")
                ->query_dword("NumDLWanted"),
            3u);
  EXPECT_EQ(run_grelm({"need", "0"}).exit_code, 1);
  EXPECT_EQ(run_grelm({"need", "23"}).exit_code, 1) << "C and D leave 22 letters";
  EXPECT_EQ(run_grelm({"need", "22"}).exit_code, 0);
  EXPECT_EQ(run_grelm({"need", "three"}).exit_code, 2);
  EXPECT_EQ(run_grelm({"need", "3x"}).exit_code, 2);
}

TEST_F(DriveCommandsTest, LettersAreCheckedStrictly) {
  for (const char* word : {"5", "EE", "E:x", "E:\\dir", ""}) {
    EXPECT_EQ(run_grelm({"eject", word}).exit_code, 2) << word;
  }
}

TEST_F(DriveCommandsTest, InstallImportsTheRegistryFileFromTheProgramFolder) {
  EXPECT_EQ(run_grelm({"install"}).exit_code, 0);
  EXPECT_EQ(run_grelm({"uninstall"}).exit_code, 0);
  const std::string import =
      "regedit\t/s\t" +
      (std::filesystem::path(GRELM_BINARY).parent_path() / "GRELM98.REG").string() + "\n";
  EXPECT_EQ(shell_launches(), import + import);
}

}  // namespace
}  // namespace grelm::cli_test
