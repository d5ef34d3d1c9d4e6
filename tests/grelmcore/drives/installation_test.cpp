// gm_install and gm_uninstall on both platforms, called from a program in a folder of the
// test's own that holds the driver files.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/nt_services.h"
#include "platform/registry.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/sysroot_fixture.h"

// Runs the real install and uninstall calls in a child process and checks what they leave behind.
// Each test ships files into a program folder, starts the copied install_caller there with a
// platform set in the environment, and then reads the system root, the registry and the shell log.
// Because the child decides its platform anew, one test process covers both 9x and NT. The
// environment reaches the child through environ, so variables must be set before the spawn.
extern char** environ;

namespace grelm::drives {
namespace {

using std::string_literals::operator""s;
using platform::testing::ScopedEnv;

constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\GRELMNT";

// A file that cannot be opened reads as "", the same as an empty one, so tests that mean absence
// ask exists() instead.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Creates the missing parent folders and replaces any earlier content.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class DriverInstallationTest : public platform::testing::SysrootFixture {
 protected:
  // The program folder ships every file an installation copies; tests replace or remove them.
  DriverInstallationTest() {
    std::filesystem::create_directories(program_);
    // The copy matters because the library takes the driver files from the folder of the calling
    // program.
    std::filesystem::copy_file(GRELM_INSTALL_CALLER, program_ / "install_caller");
    // Each text carries its file name, so a file copied to the wrong target would show.
    // GRELM98.REG is not shipped here, since with the shell off its import is only noted.
    for (const char* name : {"GRELM98.PDR", "GRELM98.INF", "libwnaspi32.so", "GRELMNT.SYS"}) {
      ship(name, std::string("shipped ") + name);
    }
  }

  const std::filesystem::path& program_folder() const { return program_; }
  std::filesystem::path system_file(const std::string& path) const { return root() / path; }
  void ship(const std::string& name, const std::string& text) const {
    write_text(program_ / name, text);
  }

  // Runs install_caller from the program folder on the given platform; true when it exits 0.
  bool call(const char* action, const char* platform) const {
    // Holds for this one call, so a test may call for different platforms in turn.
    const ScopedEnv chosen("GRELM_PLATFORM", platform);
    const std::string program = (program_ / "install_caller").string();
    // posix_spawn wants non-const pointers but does not change the strings; program must live
    // until the spawn has returned.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(action), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      return false;
    }
    int status = 0;
    // A child ended by a signal counts as failed, as does any exit code but 0: 1 for a failed
    // call, 2 for wrong arguments.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string shell_launches() const { return read_text(shell_log_path_); }

 private:
  platform::testing::TempFolder folder_;
  // Members are initialised in the order they are declared, so folder_ must stay above the paths
  // built from it, and shell_log_path_ above shell_log_.
  std::filesystem::path program_ = folder_.path() / "program";
  std::filesystem::path shell_log_path_ = folder_.path() / "shell.log";
  ScopedEnv shell_{"GRELM_SHELL", "off"};
  ScopedEnv shell_log_{"GRELM_SHELL_LOG", shell_log_path_.string()};
};

constexpr char kPdr[] = "WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR";
constexpr char kInf[] = "WINDOWS/INF/GRELM98.INF";
constexpr char kSys[] = "WINDOWS/SYSTEM32/DRIVERS/GRELMNT.SYS";

TEST_F(DriverInstallationTest, Win9xInstallCopiesTheFilesAndImportsTheRegistryFile) {
  ship("GRELM98.PDR", "port driver");
  ship("GRELM98.INF", "setup file");
  // An older file at the target shows that the install overwrites and does not merely fill gaps.
  write_text(system_file(kPdr), "older port driver");
  ASSERT_TRUE(call("install", "9x"));
  EXPECT_EQ(read_text(system_file(kPdr)), "port driver");
  EXPECT_EQ(read_text(system_file(kInf)), "setup file");
  // Comparing the whole log also proves that the import was launched exactly once.
  EXPECT_EQ(shell_launches(), "regedit\t/s\t" + (program_folder() / "GRELM98.REG").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(system_file(kSys)));
}

TEST_F(DriverInstallationTest, Win9xInstallWithoutASourceLeavesTheTargetAndFails) {
  // With one source gone the call must fail, yet the remaining steps still run: the setup file
  // arrives and the import is launched.
  std::filesystem::remove(program_folder() / "GRELM98.PDR");
  ship("GRELM98.INF", "setup file");
  write_text(system_file(kPdr), "installed port driver");
  EXPECT_FALSE(call("install", "9x")) << "the port driver was not installed";
  EXPECT_EQ(read_text(system_file(kPdr)), "installed port driver");
  EXPECT_EQ(read_text(system_file(kInf)), "setup file");
  EXPECT_NE(shell_launches(), "");
}

TEST_F(DriverInstallationTest, Win9xUninstallDeletesTheFilesAndStillImportsTheRegistryFile) {
  ship("GRELM98.PDR", "port driver");
  ship("GRELM98.INF", "setup file");
  ASSERT_TRUE(call("install", "9x"));
  ASSERT_TRUE(call("uninstall", "9x"));
  EXPECT_FALSE(std::filesystem::exists(system_file(kPdr)));
  EXPECT_FALSE(std::filesystem::exists(system_file(kInf)));
  const std::string import = "regedit\t/s\t" + (program_folder() / "GRELM98.REG").string() + "\n";
  // One line from the install and an equal one from the uninstall, since the log grows across
  // calls.
  EXPECT_EQ(shell_launches(), import + import);
}

constexpr char kAspiModule[] = "WINDOWS/SYSTEM/libwnaspi32.so";

TEST_F(DriverInstallationTest, Win9xInstallPlacesTheSystemsAspiModuleAndUninstallLeavesIt) {
  ship("libwnaspi32.so", "aspi module");
  write_text(system_file(kAspiModule), "older aspi module");
  ASSERT_TRUE(call("install", "9x"));
  EXPECT_EQ(read_text(system_file(kAspiModule)), "aspi module");
  ASSERT_TRUE(call("uninstall", "9x"));
  EXPECT_EQ(read_text(system_file(kAspiModule)), "aspi module") << "it belongs to the system";
  // Removing the module by hand tells a fresh copy apart from the one that survived the uninstall.
  std::filesystem::remove(system_file(kAspiModule));
  ASSERT_TRUE(call("install", "9x"));
  EXPECT_EQ(read_text(system_file(kAspiModule)), "aspi module") << "put back";
}

TEST_F(DriverInstallationTest, NtInstallPlacesNoAspiModule) {
  // Shipped all the same, so its absence from the system folder is the installer's choice and not
  // a missing source.
  ship("libwnaspi32.so", "aspi module");
  ship("GRELMNT.SYS", "kernel driver");
  ASSERT_TRUE(call("install", "nt"));
  EXPECT_EQ(read_text(system_file(kSys)), "kernel driver");
  EXPECT_FALSE(std::filesystem::exists(system_file(kAspiModule)));
}

TEST_F(DriverInstallationTest, ShippedRegistryFileKeepsTheChosenNumberOfDrives) {
  // Overrides the fixture's "off" until the test ends, so the registry file is really imported.
  const ScopedEnv shell_on("GRELM_SHELL", "on");
  std::filesystem::copy_file(GRELM_REGEDIT, program_folder() / "regedit");
  std::filesystem::copy_file(GRELM_SHIPPED_FILES "/GRELM98.REG", program_folder() / "GRELM98.REG");

  ASSERT_TRUE(call("install", "9x"));
  const auto key =
      platform::RegistryKey::open(platform::Hive::LocalMachine, "Software\\Tessal\\GrelmCD");
  ASSERT_TRUE(key) << "regedit imported the key the driver reads";
  // The value must be absent after the import; if the file set it, each later import would reset
  // the user's number.
  EXPECT_FALSE(key->query_dword("NumDLWanted")) << "the driver's default of 1 drive holds";

  ASSERT_TRUE(key->set_dword("NumDLWanted", 5));
  // Both calls import the file again, and the 5 set above has to survive each of them.
  ASSERT_TRUE(call("install", "9x"));
  ASSERT_TRUE(call("uninstall", "9x"));
  // Read through the key opened earlier, which therefore has to show what the child processes
  // wrote since.
  EXPECT_EQ(key->query_dword("NumDLWanted"), 5u);
  EXPECT_EQ(shell_launches(), "") << "the shell was on";
}

TEST_F(DriverInstallationTest, NtInstallCopiesTheDriverAndCreatesItsService) {
  ship("GRELMNT.SYS", "kernel driver");
  ASSERT_TRUE(call("install", "nt"));
  EXPECT_EQ(read_text(system_file(kSys)), "kernel driver");
  const auto service = platform::RegistryKey::open(platform::Hive::LocalMachine, kServiceKey);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->query_dword("Type"), 1u) << "SERVICE_KERNEL_DRIVER";
  EXPECT_EQ(service->query_dword("Start"), 1u) << "SERVICE_SYSTEM_START";
  EXPECT_EQ(service->query_dword("ErrorControl"), 1u) << "SERVICE_ERROR_NORMAL";
  // The s suffix keeps the written \0 as part of the string, so the stored value must include its
  // terminating zero. Without the suffix the text would end before it and the comparison would
  // fail.
  EXPECT_EQ(
      service->query_value("ImagePath"),
      (platform::RegistryValue{platform::kRegExpandString, "System32\\DRIVERS\\GRELMNT.SYS\0"s}));
  EXPECT_EQ(service->query_string("Group"), "SCSI CDROM Class\0"s);
  EXPECT_EQ(service->query_string("DisplayName"), "GRELMNT\0"s);
  EXPECT_EQ(shell_launches(), "") << "nothing to import on NT";
  EXPECT_FALSE(std::filesystem::exists(system_file(kPdr)));
}

TEST_F(DriverInstallationTest, NtInstallingTwiceCreatesTheServiceAnew) {
  ship("GRELMNT.SYS", "kernel driver");
  ASSERT_TRUE(call("install", "nt"));
  // This handle stays in use after the second install, so the checks below also need it to reach
  // the service key made anew.
  const auto service = platform::RegistryKey::open(platform::Hive::LocalMachine, kServiceKey);
  // Three marks are set before the second install: a changed value that must return to 1, an extra
  // value that must vanish, and a subkey value that must stay.
  ASSERT_TRUE(service->set_dword("Start", 3));
  ASSERT_TRUE(service->set_string("Description", "changed by hand"));
  ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine,
                                            std::string(kServiceKey) + "\\Parameters")
                  ->set_string("AssignedDL", "EF"));

  ASSERT_TRUE(call("install", "nt"));
  EXPECT_EQ(service->query_dword("Start"), 1u);
  EXPECT_FALSE(service->query_string("Description"));
  EXPECT_EQ(platform::RegistryKey::open(platform::Hive::LocalMachine,
                                        std::string(kServiceKey) + "\\Parameters")
                ->query_string("AssignedDL"),
            "EF")
      << "the drive letters chosen with gm_need stay";
}

TEST_F(DriverInstallationTest, NtUninstallRemovesTheServiceAndTheDriver) {
  ship("GRELMNT.SYS", "kernel driver");
  ASSERT_TRUE(call("install", "nt"));
  ASSERT_TRUE(call("uninstall", "nt"));
  EXPECT_FALSE(platform::service_exists("GRELMNT"));
  EXPECT_FALSE(std::filesystem::exists(system_file(kSys)));
}

// What stands at the path in place of the kind of entry the installer expects there.
enum class InTheWay { FileForAFolder, FolderForAFile };

struct BrokenRootCase {
  const char* name;
  const char* platform;
  const char* action;
  const char* path;  // under the system root
  InTheWay in_the_way;
};

// GoogleTest finds this by argument lookup, so it stays in the namespace of the struct; failures
// then show the row's name instead of its raw bytes.
void PrintTo(const BrokenRootCase& c, std::ostream* out) { *out << c.name; }

class BrokenSystemRootTest : public DriverInstallationTest,
                             public ::testing::WithParamInterface<BrokenRootCase> {};

// Every step still runs, but the answer says the driver is not (or not wholly) in place.
TEST_P(BrokenSystemRootTest, TheStepThatCannotBeDoneFailsTheCall) {
  const BrokenRootCase& c = GetParam();
  // Proves that the root was good before it is broken, and gives the uninstall rows something to
  // remove.
  ASSERT_TRUE(call("install", c.platform)) << "a whole system root takes the driver";
  const std::filesystem::path path = system_file(c.path);
  // The path may be a folder that already holds the installed driver, so a plain remove would not
  // do.
  std::filesystem::remove_all(path);
  if (c.in_the_way == InTheWay::FileForAFolder) {
    write_text(path, "a file where a folder should be");
  } else {
    // The file inside matters: an empty folder could be deleted like a file, and the uninstall
    // rows would then succeed.
    write_text(path / "inside", "a folder where a file should be");
  }
  EXPECT_FALSE(call(c.action, c.platform));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, BrokenSystemRootTest,
    ::testing::Values(
        BrokenRootCase{"Win9xDriverFolder", "9x", "install", "WINDOWS/SYSTEM/IOSUBSYS",
                       InTheWay::FileForAFolder},
        BrokenRootCase{"Win9xSetupFile", "9x", "install", kInf, InTheWay::FolderForAFile},
        BrokenRootCase{"Win9xAspiModule", "9x", "install", kAspiModule, InTheWay::FolderForAFile},
        BrokenRootCase{"Win9xUninstall", "9x", "uninstall", kPdr, InTheWay::FolderForAFile},
        BrokenRootCase{"NtDriverFolder", "nt", "install", "WINDOWS/SYSTEM32/DRIVERS",
                       InTheWay::FileForAFolder},
        BrokenRootCase{"NtUninstall", "nt", "uninstall", kSys, InTheWay::FolderForAFile}),
    [](const ::testing::TestParamInfo<BrokenRootCase>& row) {
      // Becomes part of the test name, so each row needs a distinct name of letters, digits or
      // underscores.
      return std::string(row.param.name);
    });

TEST_F(DriverInstallationTest, NtUninstallWithoutAServiceChangesNothing) {
  // An unrelated key gives the hive some content, so the comparison below is not between two empty
  // texts.
  ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::LocalMachine, "Software\\Other"));
  const std::string before = hive_text(platform::Hive::LocalMachine);
  // Having nothing to remove still counts as success.
  ASSERT_TRUE(call("uninstall", "nt"));
  EXPECT_EQ(hive_text(platform::Hive::LocalMachine), before);
}

}  // namespace
}  // namespace grelm::drives
