// Stopping the host that answers in the current system root (found by its socket, never by a
// process list) and starting it again.
#include "platform/io_supervisor_restart.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/io_supervisor_host.h"

namespace grelm::platform {
namespace {

constexpr auto kStopWait = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(50);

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
  const std::optional<pid_t> host = running_io_supervisor();
  if (!host || ::kill(*host, SIGTERM) != 0 || !wait_until_gone(*host)) {
    return false;
  }
  return start_io_supervisor_on_need().state == HostStart::Running;
}

}  // namespace grelm::platform
