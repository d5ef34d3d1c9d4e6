// The executable's folder as the kernel names it.
#include "platform/program_folder.h"

#include <system_error>

namespace grelm::platform {
namespace {

// The driver module marks a build tree: it is built into the programs' folder.
constexpr char kBuildTreeMark[] = "GRELM98.PDR";

bool present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::filesystem::path program_folder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

bool runs_installed() {
  const std::filesystem::path folder = program_folder();
  return !folder.empty() && !present(folder / kBuildTreeMark);
}

}  // namespace grelm::platform
