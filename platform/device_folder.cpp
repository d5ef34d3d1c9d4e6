// Device names, the checked device folder, and socket addresses relative to it.
#include "platform/device_folder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/system_root.h"

namespace grelm::platform {
namespace {

// Maps device names to socket names and opens the folder that holds the sockets. A caller first
// turns the device name into a checked, upper-cased file name, then opens the folder, then builds
// an address from the two. The folder is checked through its open descriptor and the address uses
// that same descriptor, so it must stay open while the address is in use.
constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::size_t kMaxSocketNameLength = 32;

// Only these ASCII characters pass, so a name cannot contain a slash or dot and lead out of the
// folder.
bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::error_code last_error() { return {errno, std::generic_category()}; }

// Only the owner may enter, so no other user can place or reach a socket inside.
std::error_code check_private_folder(int folder_fd) {
  struct stat status {};
  if (::fstat(folder_fd, &status) != 0) {
    return last_error();
  }
  // The mask 077 covers all group and other permissions: 0700 gives 0 and passes, while 0750
  // leaves 050 and is refused.
  if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return std::make_error_code(std::errc::permission_denied);
  }
  return {};
}

std::filesystem::path device_folder_path(const std::filesystem::path& system_root) {
  return system_root / "devices";
}

}  // namespace

std::optional<std::string> device_socket_name(std::string_view device_name) {
  if (!device_name.starts_with(kDevicePrefix)) {
    return std::nullopt;
  }
  std::string name(device_name.substr(kDevicePrefix.size()));
  if (name.empty() || name.size() > kMaxSocketNameLength ||
      !std::all_of(name.begin(), name.end(), is_name_character)) {
    return std::nullopt;
  }
  std::transform(name.begin(), name.end(), name.begin(), upper_case);
  return name;
}

UniqueFd open_device_folder(FolderUse use, std::error_code& error) {
  const std::filesystem::path root = system_root();
  if (root.empty()) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return UniqueFd();
  }
  const std::filesystem::path folder = device_folder_path(root);
  if (use == FolderUse::CreateIfMissing) {
    error = ensure_system_root(root);
    if (error) {
      return UniqueFd();
    }
    // A folder that already exists is no error, since the checks below apply to it as well.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = last_error();
      return UniqueFd();
    }
  }
  // O_PATH is enough for a descriptor used only for fstat and as a base of paths. O_NOFOLLOW with
  // O_DIRECTORY refuses a link in the folder's place.
  UniqueFd opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.valid()) {
    error = last_error();
    return UniqueFd();
  }
  // This also clears error when the folder passes.
  error = check_private_folder(opened.get());
  return error ? UniqueFd() : std::move(opened);
}

sockaddr_un device_socket_address(const UniqueFd& folder, std::string_view socket_name) {
  // With descriptor 7 and socket GRELM98 the path becomes /proc/self/fd/7/GRELM98, which has
  // meaning only inside this process.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most "/proc/self/fd/" + 10 digits + "/" + 32 name characters: well within sun_path.
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%.*s", folder.get(),
                static_cast<int>(socket_name.size()), socket_name.data());
  return address;
}

}  // namespace grelm::platform
