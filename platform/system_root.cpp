// Locating the system root from the environment, and laying out a new one.
#include "platform/system_root.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform_identity.h"
#include "platform/system_files.h"

namespace grelm::platform {
namespace {

constexpr const char* kStandardFolders[] = {"WINDOWS/SYSTEM/IOSUBSYS", "WINDOWS/INF",
                                            "WINDOWS/SYSTEM32/DRIVERS"};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::filesystem::path home_folder() {
  const std::string home = environment("HOME");
  if (!home.empty()) {
    return home;
  }
  const long suggested_size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested_size > 0 ? static_cast<std::size_t>(suggested_size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

std::filesystem::path data_home() {
  const std::filesystem::path xdg_data_home = environment("XDG_DATA_HOME");
  if (xdg_data_home.is_absolute()) {
    return xdg_data_home;
  }
  const std::filesystem::path home = home_folder();
  return home.empty() ? home : home / ".local" / "share";
}

}  // namespace

std::filesystem::path system_root() {
  const std::string explicit_root = environment("GRELM_SYSROOT");
  if (!explicit_root.empty()) {
    return explicit_root;
  }
  const std::filesystem::path data = data_home();
  return data.empty() ? data : data / "grelmcd" / "sysroot";
}

std::error_code ensure_system_root(const std::filesystem::path& root) {
  if (root.empty()) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // "/a/b/" names the folder b as well; only its parents may get default modes.
  const std::filesystem::path root_folder = root.has_filename() ? root : root.parent_path();
  std::error_code error;
  if (root_folder.has_parent_path()) {
    std::filesystem::create_directories(root_folder.parent_path(), error);
    if (error) {
      return error;
    }
  }
  if (::mkdir(root_folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {errno, std::generic_category()};
  }
  const bool new_system = !std::filesystem::exists(root / kWin9xSystemFolder, error);
  for (const char* folder : kStandardFolders) {
    std::filesystem::create_directories(root / folder, error);
    if (error) {
      return error;
    }
  }
  // A new root plays the system the environment chooses, Windows 9x unless it says NT; a
  // Windows 9x has its ASPI module in its system folder from the start.
  if (new_system && platform_id_from_environment() != PlatformId::WindowsNt) {
    place_win9x_system_files(root);
  }
  return {};
}

}  // namespace grelm::platform
