// Hive files located in the system root of the moment.
#include "platform/hive_location.h"

#include <string>

#include "platform/system_root.h"

namespace grelm::platform {

std::optional<HiveFile> current_hive_file(Hive hive) {
  const std::filesystem::path root = system_root();
  if (root.empty()) {
    return std::nullopt;
  }
  return HiveFile(hive_path(root, hive), std::string(hive_root_name(hive)));
}

std::optional<HiveFile> writable_hive_file(Hive hive) {
  const std::filesystem::path root = system_root();
  if (root.empty() || ensure_system_root(root)) {
    return std::nullopt;
  }
  return HiveFile(hive_path(root, hive), std::string(hive_root_name(hive)));
}

}  // namespace grelm::platform
