// File copies through a temporary file in the target's folder.
#include "grelmcore/drives/driver_files.h"

#include <filesystem>
#include <system_error>

#include "platform/system_files.h"
#include "platform/system_root.h"

namespace grelm::drives {

void set_up_driver_file(InstallAction action, std::string_view name,
                        std::string_view system_folder) {
  const std::filesystem::path root = platform::system_root();
  if (root.empty() || platform::ensure_system_root(root)) {
    return;
  }
  const std::filesystem::path target = root / system_folder / name;
  if (action == InstallAction::Install) {
    platform::replace_file(platform::shipped_file(name), target);
  } else {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
  }
}

}  // namespace grelm::drives
