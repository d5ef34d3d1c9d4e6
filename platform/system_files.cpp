// Shipped files copied through a temporary file in the target's folder.
#include "platform/system_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/program_folder.h"

namespace grelm::platform {
namespace {

// Set by the build from the install layout (for example "../lib/grelmcd" and
// "../share/grelmcd"), relative to the programs' folder.
constexpr std::array<std::string_view, 2> kInstalledFolders = {GRELM_INSTALLED_LIBRARY_FILES,
                                                               GRELM_INSTALLED_DATA_FILES};

// The overload with an error code does not throw; a path that cannot be examined counts as absent.
bool present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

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
    // With the programs in /usr/bin, "../lib/grelmcd" leads to /usr/lib/grelmcd. The ".." is
    // resolved in the text alone, without looking at links on the disk.
    std::filesystem::path candidate = (folder / installed / name).lexically_normal();
    if (present(candidate)) {
      return candidate;
    }
  }
  return beside;
}

std::error_code replace_file(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error)) {
    // A folder or device sets no error of its own, so it is reported as a missing file.
    return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
  }
  // The copy lies in the target's folder because rename cannot cross file systems; mkstemp fills
  // in the six X's in place.
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return {errno, std::generic_category()};
  ::close(fd);
  // mkstemp has already created the file, so the copy needs leave to overwrite it.
  std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (!error && std::rename(temporary.c_str(), target.c_str()) != 0) {
    error.assign(errno, std::generic_category());
  }
  if (error) {
    // A separate code, so the clean-up cannot replace the error being returned.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  return error;
}

std::error_code place_win9x_system_files(const std::filesystem::path& root) {
  // WINDOWS/SYSTEM must exist by now, or mkstemp in replace_file() fails; ensure_system_root()
  // creates it first.
  return replace_file(shipped_file(kAspiModuleName), root / kWin9xSystemFolder / kAspiModuleName);
}

}  // namespace grelm::platform
