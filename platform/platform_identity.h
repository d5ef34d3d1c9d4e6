// Which Windows the played machine is: Windows 9x unless a setting says Windows NT.
//   GRELM_PLATFORM  "nt" or "9x" (either case) decides when set to one of them;
//   otherwise HKEY_LOCAL_MACHINE "System\GrelmCD" "PlatformId" (REG_DWORD) 2 means NT.
#pragma once

#include <cstdint>
#include <optional>

namespace grelm::platform {

// Numbered as the platform version query numbers them.
enum class PlatformId : std::uint32_t { Windows9x = 1, WindowsNt = 2 };

// Reads the settings now; a program decides once and keeps the answer.
PlatformId detect_platform_id();

// What GRELM_PLATFORM chooses; nothing when it chooses neither.
std::optional<PlatformId> platform_id_from_environment();

}  // namespace grelm::platform
