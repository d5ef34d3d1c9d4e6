// Whose program is at the other end of a local socket.
#pragma once

namespace grelm::platform {

// True when the connected peer of the Unix socket runs as this process's effective user.
bool peer_is_same_user(int socket_fd);

}  // namespace grelm::platform
