// The key of the played machine's own settings in HKEY_LOCAL_MACHINE, "System\GrelmCD": the
// platform identity, the shell switch and the drive-letter table live under it.
#ifndef PLATFORM_SETTINGS_KEY_H
#define PLATFORM_SETTINGS_KEY_H

#include <string_view>

namespace grelm::platform {

inline constexpr std::string_view kMachineSettingsKey = "System\\GrelmCD";

}  // namespace grelm::platform

#endif  // PLATFORM_SETTINGS_KEY_H
