// getpwuid_r of the real user; the full name is the first comma-separated field of the
// comment (GECOS) field.
#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace grelm::platform {

std::string user_full_name() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  std::string full = entry.pw_gecos != nullptr ? entry.pw_gecos : "";
  full.erase(std::min(full.find(','), full.size()));
  return full.empty() && entry.pw_name != nullptr ? entry.pw_name : full;
}

}  // namespace grelm::platform
