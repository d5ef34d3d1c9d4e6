// The executable's folder as the kernel names it.
#include "platform/program_folder.h"

#include <system_error>

namespace grelm::platform {

std::filesystem::path program_folder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace grelm::platform
