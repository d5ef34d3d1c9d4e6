// Finding the system root from the environment, and laying out a new one.
#include "platform/system_root.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/program_folder.h"
#include "tests/platform/case_name.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

// Checks the system root in two steps: system_root() picks a path from the environment, and
// ensure_system_root() makes that folder on disk. The environment is process-wide, so each test
// that changes it does so through ScopedEnv, which puts the old value back at scope end.
// ensure_system_root() returns something that is true on failure, so ASSERT_FALSE around it means
// that the call succeeded. The tests that create roots work under a TempFolder and pass the path
// directly, without going through system_root().
struct EnvironmentCase {
  const char* name;
  std::optional<std::string> grelm_sysroot;
  std::optional<std::string> xdg_data_home;
  std::string expected_root;
};

class SystemRootFrom : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(SystemRootFrom, Environment) {
  // A fixed home makes the fallback cases give the same path for whoever runs the tests.
  const testing::ScopedEnv home("HOME", "/home/player");
  const testing::ScopedEnv sysroot("GRELM_SYSROOT", GetParam().grelm_sysroot);
  const testing::ScopedEnv xdg("XDG_DATA_HOME", GetParam().xdg_data_home);
  EXPECT_EQ(system_root(), GetParam().expected_root);
}

constexpr const char* kHomeDefault = "/home/player/.local/share/grelmcd/sysroot";

// The rows follow the order of precedence: GRELM_SYSROOT is taken as it is, XDG_DATA_HOME gets
// "grelmcd/sysroot" appended, and HOME comes last. An empty value counts as unset, and a relative
// XDG_DATA_HOME is passed over too.
INSTANTIATE_TEST_SUITE_P(
    SystemRoot, SystemRootFrom,
    ::testing::Values(
        EnvironmentCase{"ExplicitRootWins", "/srv/win98", "/data", "/srv/win98"},
        EnvironmentCase{"EmptyExplicitRootIsIgnored", "", "/data", "/data/grelmcd/sysroot"},
        EnvironmentCase{"XdgDataHome", std::nullopt, "/data", "/data/grelmcd/sysroot"},
        EnvironmentCase{"HomeWhenXdgUnset", std::nullopt, std::nullopt, kHomeDefault},
        EnvironmentCase{"HomeWhenXdgEmpty", std::nullopt, "", kHomeDefault},
        EnvironmentCase{"HomeWhenXdgRelative", std::nullopt, "relative/data", kHomeDefault}),
    testing::case_name<EnvironmentCase>);

TEST(SystemRoot, ReadsTheEnvironmentOnEveryCall) {
  const testing::ScopedEnv first("GRELM_SYSROOT", "/first");
  EXPECT_EQ(system_root(), "/first");
  // The scopes nest: second is destroyed first and puts "/first" back, then first restores what
  // was there before the test.
  const testing::ScopedEnv second("GRELM_SYSROOT", "/second");
  EXPECT_EQ(system_root(), "/second");
}

TEST(SystemRoot, PasswordDatabaseStandsInForAnUnsetHome) {
  const passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr) {
    GTEST_SKIP() << "this user has no password database entry";
  }
  // getpwuid() returns storage that a later call may overwrite, so the path is copied out before
  // system_root() runs.
  const std::filesystem::path expected =
      std::filesystem::path(entry->pw_dir) / ".local/share/grelmcd/sysroot";
  const testing::ScopedEnv sysroot("GRELM_SYSROOT", std::nullopt);
  const testing::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  const testing::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(system_root(), expected);
}

mode_t permissions(const std::filesystem::path& path) {
  struct stat status {};
  // If stat fails, the zeroed status makes the function return 0, which matches none of the modes
  // expected below.
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // The mask drops the file type bits but keeps set-user-ID, set-group-ID and sticky, so a stray
  // one of those would fail the comparison as well.
  return status.st_mode & 07777;
}

TEST(EnsureSystemRoot, CreatesAPrivateRootWithItsStandardFolders) {
  const testing::TempFolder temp;
  const std::filesystem::path root = temp.path() / "missing" / "parent" / "sysroot";
  ASSERT_FALSE(ensure_system_root(root));
  EXPECT_EQ(permissions(root), 0700u);
  for (const char* folder :
       {"WINDOWS/SYSTEM/IOSUBSYS", "WINDOWS/INF", "WINDOWS/SYSTEM32/DRIVERS"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
  }
}

TEST(EnsureSystemRoot, TrailingSeparatorStillMakesThePrivateRoot) {
  const testing::TempFolder temp;
  // A std::filesystem path that ends in a separator has an empty last component, and its
  // parent_path() is "sysroot" itself. The mode check shows that the root is still made private
  // and not treated as a mere parent folder.
  ASSERT_FALSE(ensure_system_root(temp.path().string() + "/sysroot/"));
  EXPECT_EQ(permissions(temp.path() / "sysroot"), 0700u);
}

TEST(EnsureSystemRoot, LeavesAnExistingRootsModeAlone) {
  const testing::TempFolder temp;
  const std::filesystem::path root = temp.path() / "sysroot";
  ASSERT_TRUE(std::filesystem::create_directory(root));
  // 0750 differs from the 0700 of a new root, so a reset would show. chmod sets it exactly,
  // whatever the umask.
  ASSERT_EQ(::chmod(root.c_str(), 0750), 0);
  ASSERT_FALSE(ensure_system_root(root));
  // The second call meets a root whose standard folders are already there; that must succeed too
  // and leave the mode as it was.
  ASSERT_FALSE(ensure_system_root(root));
  EXPECT_EQ(permissions(root), 0750u);
  EXPECT_TRUE(std::filesystem::is_directory(root / "WINDOWS" / "INF"));
}

// The module this test program's folder ships, as a built tree has it beside its programs.
std::string shipped_aspi_module() {
  std::ifstream file(program_folder() / "libwnaspi32.so", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::optional<std::string> placed_aspi_module(const std::filesystem::path& root) {
  std::ifstream file(root / "WINDOWS/SYSTEM/libwnaspi32.so", std::ios::binary);
  // A missing module gives nullopt, which stays distinct from a module that is present but empty.
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(EnsureSystemRoot, ANewWindows9xRootHasTheAspiModuleOfThePrograms) {
  // Reading a missing file gives "", so this stops the test at once if there is no module to
  // compare with.
  ASSERT_FALSE(shipped_aspi_module().empty());
  // An unset GRELM_PLATFORM has to act like "9x".
  for (const std::optional<std::string>& chosen :
       {std::optional<std::string>("9x"), std::optional<std::string>()}) {
    const testing::ScopedEnv platform("GRELM_PLATFORM", chosen);
    const testing::TempFolder temp;
    ASSERT_FALSE(ensure_system_root(temp.path() / "sysroot"));
    EXPECT_EQ(placed_aspi_module(temp.path() / "sysroot"), shipped_aspi_module())
        << chosen.value_or("default");
  }
}

TEST(EnsureSystemRoot, ANewNtRootOrAnExistingSystemFolderGetsNoModule) {
  const testing::TempFolder temp;
  {
    // The inner scope ends before the next ScopedEnv, so the same root is then visited again as
    // "9x" and still gets no module.
    const testing::ScopedEnv platform("GRELM_PLATFORM", "nt");
    ASSERT_FALSE(ensure_system_root(temp.path() / "nt"));
    EXPECT_FALSE(placed_aspi_module(temp.path() / "nt"));
  }
  const testing::ScopedEnv platform("GRELM_PLATFORM", "9x");
  ASSERT_FALSE(ensure_system_root(temp.path() / "nt"));
  EXPECT_FALSE(placed_aspi_module(temp.path() / "nt")) << "only a root made now gets it";
  // Here the root is new to ensure_system_root(), but WINDOWS/SYSTEM already exists, which is
  // enough to keep the module out.
  std::filesystem::create_directories(temp.path() / "made" / "WINDOWS" / "SYSTEM");
  ASSERT_FALSE(ensure_system_root(temp.path() / "made"));
  EXPECT_FALSE(placed_aspi_module(temp.path() / "made"));
}

TEST(EnsureSystemRoot, FailsWhereAFileIsInTheWay) {
  const testing::TempFolder temp;
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // call.
  std::ofstream(temp.path() / "sysroot") << "not a folder";
  EXPECT_TRUE(ensure_system_root(temp.path() / "sysroot"));
  EXPECT_TRUE(ensure_system_root(""));
}

}  // namespace
}  // namespace grelm::platform
