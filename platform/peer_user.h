// Whose program is at the other end of a local socket.
#ifndef PLATFORM_PEER_USER_H
#define PLATFORM_PEER_USER_H

namespace grelm::platform {

// True when the connected peer of the Unix socket runs as this process's effective user.
bool peer_is_same_user(int socket_fd);

}  // namespace grelm::platform

#endif  // PLATFORM_PEER_USER_H
