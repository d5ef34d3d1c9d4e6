// The host is found through its own device socket: the peer credentials of a connection name
// its process, so no process list is searched and no other user's process is ever signalled.
#include "platform/io_supervisor_host.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include "facts/control_codes.h"
#include "facts/unique_fd.h"
#include "platform/device_folder.h"
#include "platform/platform_identity.h"
#include "platform/process_launch.h"
#include "platform/system_files.h"
#include "platform/system_root.h"

namespace grelm::platform {
namespace {

constexpr char kHostProgram[] = "grelm-ios";
constexpr char kHostUnit[] = "grelm-ios.service";
constexpr char kHostLog[] = "grelm-ios.log";
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(50);

bool present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The unit serves the default system root only: a root chosen by GRELM_SYSROOT is started
// directly, with this process's environment.
bool default_system_root() {
  const char* chosen = std::getenv("GRELM_SYSROOT");
  return chosen == nullptr || *chosen == '\0';
}

bool answers_before_deadline() {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (io_supervisor_running()) {
      return true;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

std::uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

// The last line the host wrote to its log after `from`: its own message about why it stopped.
std::string last_line_since(const std::filesystem::path& log, std::uintmax_t from) {
  std::ifstream in(log);
  in.seekg(static_cast<std::streamoff>(from));
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

HostStartResult start_directly(const std::filesystem::path& root) {
  const std::filesystem::path host = shipped_file(kHostProgram);
  if (host.empty()) {
    return {HostStart::Failed, "the program folder cannot be found"};
  }
  const std::filesystem::path log = root / kHostLog;
  const std::uintmax_t log_start = size_of(log);
  if (!start_detached(host.string(), {}, log)) {
    return {HostStart::Failed, host.string() + " cannot be started"};
  }
  if (answers_before_deadline()) {
    return {HostStart::Running, {}};
  }
  const std::string said = last_line_since(log, log_start);
  return {HostStart::Failed, (said.empty() ? "it did not answer within 10 s" : said) + " (log in " +
                                 log.string() + ")"};
}

}  // namespace

std::optional<pid_t> running_io_supervisor() {
  const std::optional<std::string> socket_name = device_socket_name(drives::kWin9xDeviceName);
  std::error_code error;
  const UniqueFd folder = open_device_folder(FolderUse::Existing, error);
  if (!socket_name || !folder.valid()) {
    return std::nullopt;
  }
  const UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) {
    return std::nullopt;
  }
  const sockaddr_un address = device_socket_address(folder, *socket_name);
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    return std::nullopt;
  }
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != ::geteuid() || peer.pid <= 1) {
    return std::nullopt;
  }
  return peer.pid;
}

bool io_supervisor_running() { return running_io_supervisor().has_value(); }

bool virtual_drive_driver_installed() {
  const std::filesystem::path root = system_root();
  if (root.empty()) {
    return false;
  }
  return detect_platform_id() == PlatformId::WindowsNt
             ? present(root / "WINDOWS/SYSTEM32/DRIVERS/GRELMNT.SYS")
             : present(root / "WINDOWS/SYSTEM/IOSUBSYS/GRELM98.PDR");
}

bool host_unit_serves_system_root() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime == '/' &&
         present(std::filesystem::path(runtime) / "systemd" / "private") && default_system_root();
}

std::string io_supervisor_start_command() {
  return host_unit_serves_system_root() ? std::string("systemctl --user start ") + kHostUnit
                                        : std::string(kHostProgram) + " &";
}

HostStartResult start_io_supervisor_on_need() {
  if (io_supervisor_running()) {
    return {HostStart::Running, {}};
  }
  if (!virtual_drive_driver_installed()) {
    return {HostStart::NotInstalled, {}};
  }
  if (host_unit_serves_system_root() && run_and_wait("systemctl", {"--user", "start", kHostUnit}) &&
      answers_before_deadline()) {
    return {HostStart::Running, {}};
  }
  return start_directly(system_root());
}

}  // namespace grelm::platform
