// Restarting the played computer: on this machine that means restarting the I/O supervisor
// host, which reads the number of virtual drives wanted only when it starts.
#ifndef PLATFORM_IO_SUPERVISOR_RESTART_H
#define PLATFORM_IO_SUPERVISOR_RESTART_H

namespace grelm::platform {

// Asks the host serving "\\.\GRELM98" in the current system root to stop (it must run as this
// user), waits up to 10 s for it to go, and starts it again as on first need. False when no
// such host answers, it does not stop, or the new one does not answer.
bool restart_io_supervisor();

}  // namespace grelm::platform

#endif  // PLATFORM_IO_SUPERVISOR_RESTART_H
