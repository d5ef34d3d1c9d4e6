// The services of the played Windows NT, as its service control manager keeps them: one key
// per service under HKEY_LOCAL_MACHINE "System\CurrentControlSet\Services", holding the values
// Type, Start, ErrorControl (REG_DWORD), ImagePath (REG_EXPAND_SZ), Group and DisplayName
// (REG_SZ). A service exists while its key has a Type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grelm::platform {

inline constexpr std::uint32_t kServiceKernelDriver = 0x1;
inline constexpr std::uint32_t kServiceSystemStart = 0x1;
inline constexpr std::uint32_t kServiceErrorNormal = 0x1;

struct ServiceConfig {
  std::string name;
  std::string display_name;
  std::uint32_t type = kServiceKernelDriver;
  std::uint32_t start = kServiceSystemStart;
  std::uint32_t error_control = kServiceErrorNormal;
  std::string image_path;
  std::string load_order_group;
};

bool service_exists(std::string_view name);
// Fails when the service exists already or the registry cannot be written.
bool create_service(const ServiceConfig& config);
// Removes the service's values and subkeys except "Parameters", where the settings that the
// driver reads at start live: they outlast a reinstallation. False when there is no service.
bool delete_service(std::string_view name);

}  // namespace grelm::platform
