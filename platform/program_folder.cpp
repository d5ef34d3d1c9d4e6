// The executable's folder as the kernel names it, and the installed folders relative to it.
#include "platform/program_folder.h"

#include <array>
#include <system_error>

namespace grelm::platform {
namespace {

// Set by the build from the install layout (for example "../lib/grelmcd" and
// "../share/grelmcd").
constexpr std::array<std::string_view, 2> kInstalledFolders = {GRELM_INSTALLED_LIBRARY_FILES,
                                                               GRELM_INSTALLED_DATA_FILES};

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

std::filesystem::path shipped_file(std::string_view name) {
  const std::filesystem::path folder = program_folder();
  if (folder.empty()) {
    return {};
  }
  const std::filesystem::path beside = folder / name;
  if (present(beside)) {
    return beside;
  }
  for (const std::string_view installed : kInstalledFolders) {
    std::filesystem::path candidate = (folder / installed / name).lexically_normal();
    if (present(candidate)) {
      return candidate;
    }
  }
  return beside;
}

bool runs_installed() {
  const std::filesystem::path folder = program_folder();
  return !folder.empty() && !present(folder / kBuildTreeMark);
}

}  // namespace grelm::platform
