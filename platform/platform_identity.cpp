// The platform identity from the environment or the registry.
#include "platform/platform_identity.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "facts/registry_names.h"
#include "platform/registry.h"

namespace grelm::platform {
namespace {

// Decides which Windows the played machine is, taking the first source that gives an answer. The
// environment setting is compared without regard to case, and the word it is compared with must
// already be lower case: "NT" matches "nt". An unset or unrecognised setting falls through to the
// registry, where a key that cannot be opened, or a number other than 2, yields Windows 9x.
bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
  if (text.size() != lower_case.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Folds only ASCII A to Z, so the locale has no effect.
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower_case[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<PlatformId> platform_id_from_environment() {
  const char* setting = std::getenv("GRELM_PLATFORM");
  if (setting == nullptr) {
    return std::nullopt;
  }
  if (equals_ignoring_case(setting, "nt")) {
    return PlatformId::WindowsNt;
  }
  if (equals_ignoring_case(setting, "9x")) {
    return PlatformId::Windows9x;
  }
  return std::nullopt;
}

PlatformId detect_platform_id() {
  if (const std::optional<PlatformId> chosen = platform_id_from_environment()) {
    return *chosen;
  }
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, kMachineSettingsKey);
  const bool nt =
      key && key->query_dword("PlatformId") == static_cast<std::uint32_t>(PlatformId::WindowsNt);
  return nt ? PlatformId::WindowsNt : PlatformId::Windows9x;
}

}  // namespace grelm::platform
