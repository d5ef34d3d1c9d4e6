// Complete reads over pread and read, complete writes over write.
#include "facts/read_fully.h"

#include <unistd.h>

namespace grelm {

ReadResult pread_fully(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  return read_fully_with(
      [fd](std::uint8_t* data, std::size_t size, off_t at) { return ::pread(fd, data, size, at); },
      offset, out);
}

ReadResult read_fully(int fd, std::span<std::uint8_t> out) {
  return read_fully_with(
      [fd](std::uint8_t* data, std::size_t size, off_t) { return ::read(fd, data, size); }, 0, out);
}

bool write_fully(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace grelm
