// Which Windows the played machine is, from the environment and the registry.
#include "platform/platform_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/registry.h"
#include "tests/platform/case_name.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

// An empty optional leaves that setting out, which is not the same as a setting with an unknown
// value.
struct IdentityCase {
  const char* name;
  std::optional<std::string> environment;
  std::optional<std::uint32_t> registry;
  PlatformId expected;
};

class PlatformIdentityTest : public testing::SysrootFixture,
                             public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(PlatformIdentityTest, NtOnlyWhenASettingSaysSo) {
  const IdentityCase& c = GetParam();
  // Needs a name: a temporary would be destroyed at the end of this line, before
  // detect_platform_id reads the variable.
  const testing::ScopedEnv platform("GRELM_PLATFORM", c.environment);
  if (c.registry) {
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "System\\GrelmCD")
                    ->set_dword("PlatformId", *c.registry));
  }
  // Called last, once both settings of the row are in place.
  EXPECT_EQ(detect_platform_id(), c.expected);
}

constexpr auto k9x = PlatformId::Windows9x;
constexpr auto kNt = PlatformId::WindowsNt;

// The environment is asked first, then the registry, and Windows 9x is the answer when neither
// helps. "9x" with 2 in the registry gives 9x, while "xp" is not understood and lets the 2 decide
// for NT. In the registry only 2 means NT, so 1 and 3 both give 9x. The case of the variable's
// text doesn't matter.
INSTANTIATE_TEST_SUITE_P(
    Settings, PlatformIdentityTest,
    ::testing::Values(IdentityCase{"NoSetting", std::nullopt, std::nullopt, k9x},
                      IdentityCase{"EnvironmentNt", "nt", std::nullopt, kNt},
                      IdentityCase{"EnvironmentNtUpperCase", "NT", std::nullopt, kNt},
                      IdentityCase{"Environment9x", "9x", std::nullopt, k9x},
                      IdentityCase{"RegistryNt", std::nullopt, 2, kNt},
                      IdentityCase{"RegistryWindows", std::nullopt, 1, k9x},
                      IdentityCase{"RegistryOther", std::nullopt, 3, k9x},
                      IdentityCase{"EnvironmentOverridesRegistry", "9x", 2, k9x},
                      IdentityCase{"EnvironmentOverridesRegistryNt", "nt", 1, kNt},
                      IdentityCase{"UnknownEnvironmentFallsBack", "xp", 2, kNt},
                      IdentityCase{"EmptyEnvironmentFallsBack", "", std::nullopt, k9x}),
    testing::case_name<IdentityCase>);

}  // namespace
}  // namespace grelm::platform
