// The I/O supervisor host for the commands that need it: started on first need, and named with
// the command that starts it when it is not running.
#pragma once

namespace grelm::cli {

// Starts grelm-ios when the driver is installed and no host runs. False after a message naming
// the cause when it could not be started; true otherwise (also when the driver is not
// installed, which the command's own checks then report).
bool start_host_on_need();

// The note that the host is not running and how to start it (or that the driver must be
// installed first), on standard error; nothing when it runs.
void note_host_not_running();

// After "grelm install" of an installed suite: enables and starts the host's user unit where a
// user systemd runs for the default system root, and says what happened; false after a message
// when that failed.
bool enable_host_unit();

}  // namespace grelm::cli
