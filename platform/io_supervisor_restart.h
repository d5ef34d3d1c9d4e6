// Restarting the played computer: on this machine that means restarting the I/O supervisor
// host, which reads the number of virtual drives wanted only when it starts.
#pragma once

namespace grelm::platform {

// Asks the host serving "\\.\GRELM98" in the current system root to stop (it must run as this
// user), waits up to 10 s for it to go, and starts it again as on first need. False when no
// such host answers, it does not stop, or the new one does not answer.
bool restart_io_supervisor();

}  // namespace grelm::platform
