// The I/O supervisor host (grelm-ios) of the current system root as the suite's programs see
// it: whether it runs, and starting it on first need. The one place that answers "is the host
// running?"; the library never starts it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace grelm::platform {

// The process of this user's host answering "\\.\GRELM98" in the current system root; none
// when no host answers there (or another user's does).
std::optional<pid_t> running_io_supervisor();

bool io_supervisor_running();

// Whether the virtual drive driver of the played system is installed in the system root.
bool virtual_drive_driver_installed();

enum class HostStart {
  Running,       // it was running, or has been started and answers
  NotInstalled,  // the driver is not installed: nothing was started
  Failed,        // it could not be started; `cause` says why
};

struct HostStartResult {
  HostStart state = HostStart::Failed;
  std::string cause;
};

// Starts the host when the driver is installed and no host runs: through this user's systemd
// unit where it serves the system root, else the grelm-ios of the
// program folder, writing to <root>/grelm-ios.log. Waits up to 10 s for it to answer.
HostStartResult start_io_supervisor_on_need();

// Whether the host's systemd user unit can serve the current system root: a systemd user
// manager runs for this user (its private socket exists) and the root is the default one (the
// unit's environment has no GRELM_SYSROOT).
bool host_unit_serves_system_root();

// The command a user types to start the host.
std::string io_supervisor_start_command();

}  // namespace grelm::platform
