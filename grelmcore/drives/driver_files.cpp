// File copies through a temporary file in the target's folder.
#include "grelmcore/drives/driver_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/program_folder.h"
#include "platform/system_root.h"

namespace grelm::drives {
namespace {

void replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error)) {
    return;
  }
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    return;
  }
  ::close(fd);
  const bool copied = std::filesystem::copy_file(
      source, temporary, std::filesystem::copy_options::overwrite_existing, error);
  if (!copied || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::filesystem::remove(temporary, error);
  }
}

}  // namespace

void set_up_driver_file(InstallAction action, std::string_view name,
                        std::string_view system_folder) {
  const std::filesystem::path root = platform::system_root();
  if (root.empty() || platform::ensure_system_root(root)) {
    return;
  }
  const std::filesystem::path target = root / system_folder / name;
  if (action == InstallAction::Install) {
    replace_file(platform::shipped_file(name), target);
  } else {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
  }
}

}  // namespace grelm::drives
