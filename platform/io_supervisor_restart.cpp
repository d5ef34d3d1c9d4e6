// The host is found through its own device socket: the peer credentials of a connection name
// its process, so no process list is searched and no other user's process is ever signalled.
#include "platform/io_supervisor_restart.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/device_folder.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "platform/unique_fd.h"

namespace grelm::platform {
namespace {

constexpr char kHostDevice[] = "\\\\.\\GRELM98";
constexpr char kHostProgram[] = "grelm-ios";
constexpr auto kStopWait = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(50);

std::optional<pid_t> host_process() {
  const std::optional<std::string> socket_name = device_socket_name(kHostDevice);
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

bool wait_until_gone(pid_t host) {
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::kill(host, 0) != 0 && errno == ESRCH) {
      return true;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

}  // namespace

bool restart_io_supervisor() {
  const std::optional<pid_t> host = host_process();
  if (!host || ::kill(*host, SIGTERM) != 0 || !wait_until_gone(*host)) {
    return false;
  }
  const std::filesystem::path folder = program_folder();
  return !folder.empty() && start_detached((folder / kHostProgram).string(), {});
}

}  // namespace grelm::platform
