// The peer's credentials as the kernel recorded them when it connected or listened.
#include "platform/peer_user.h"

#include <sys/socket.h>
#include <unistd.h>

namespace grelm::platform {

bool peer_is_same_user(int socket_fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         length == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace grelm::platform
