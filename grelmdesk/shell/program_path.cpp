// Resolving the program's own files.
#include "grelmdesk/shell/program_path.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/program_folder.h"

namespace grelmdesk {
namespace {

// Finds where the program's files lie. Relative names resolve against the program's folder rather
// than the working directory, and the library file moves to a per-user data folder when the
// program is installed or its own folder is not writable.
constexpr char kLibraryFileName[] = "category.inf";

std::filesystem::path user_data_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is ignored and HOME is tried next; with neither usable the
  // result is an empty path.
  if (data_home != nullptr && *data_home == '/') {
    return std::filesystem::path(data_home) / "grelmcd";
  }
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0'
             ? std::filesystem::path(home) / ".local" / "share" / "grelmcd"
             : std::filesystem::path();
}

}  // namespace

std::filesystem::path program_relative(const std::filesystem::path& path) {
  if (path.empty() || path.is_absolute()) {
    return path;
  }
  return grelm::platform::program_folder() / path;
}

std::filesystem::path library_file_path() {
  const std::filesystem::path beside_program = program_relative(kLibraryFileName);
  if (!grelm::platform::runs_installed() &&
      ::access(beside_program.parent_path().c_str(), W_OK) == 0) {
    return beside_program;
  }
  const std::filesystem::path folder = user_data_folder();
  // With an error code create_directories does not throw, so a path is returned even if the folder
  // could not be made.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder / kLibraryFileName;
}

}  // namespace grelmdesk
