// The key of the played machine's own settings in HKEY_LOCAL_MACHINE, "System\GrelmCD": the
// platform identity, the shell switch and the drive-letter table live under it.
#pragma once

#include <string_view>

namespace grelm::platform {

inline constexpr std::string_view kMachineSettingsKey = "System\\GrelmCD";

}  // namespace grelm::platform
