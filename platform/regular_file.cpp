// Regular files opened non-blocking, checked, then made blocking again.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace grelm::platform {

int open_regular_file(const char* path) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  // O_NONBLOCK keeps the open of a FIFO without writer from waiting; O_NOCTTY keeps a terminal
  // from becoming ours.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  const bool examined = ::fstat(fd, &status) == 0;
  const int error = !examined ? errno : kNotRegularFile;
  if (!examined || !S_ISREG(status.st_mode)) {
    ::close(fd);
    errno = error;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

std::string open_error_text(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

}  // namespace grelm::platform
