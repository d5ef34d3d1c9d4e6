// Owned file descriptors with complete reads and writes.
#include "grelmcore/common/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "facts/read_fully.h"
#include "platform/regular_file.h"

namespace grelm {

// Opens descriptors in four modes and moves whole buffers at explicit offsets, so no call depends
// on a shared file position. The opening functions hand back a File in every case, and callers
// test is_open() to learn of a failure. Both write overloads end in the one loop that resumes
// after partial writes.
File File::open_read(const char* path) { return File(platform::open_regular_file(path)); }

File File::create(const char* path) {
  if (path == nullptr) return File();
  return File(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

File File::create_new(const char* path) {
  if (path == nullptr) return File();
  return File(::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

File File::open_write(const char* path) {
  if (path == nullptr) return File();
  return File(::open(path, O_RDWR | O_CLOEXEC));
}

std::ptrdiff_t File::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const ReadResult read = pread_fully(fd_.get(), offset, out);
  return read.stop == ReadStop::Error ? -1 : static_cast<std::ptrdiff_t>(read.count);
}

bool File::write_all_at(std::uint64_t offset, std::span<const iovec> pieces) {
  // A working copy, because the loop moves bases and lengths forward while the caller's pieces are
  // const.
  std::array<iovec, kMaxPieces> rest{};
  if (pieces.size() > rest.size()) return false;
  std::copy(pieces.begin(), pieces.end(), rest.begin());
  std::size_t first = 0;
  // Empty pieces are skipped first: a write of nothing but empty pieces returns 0, which would
  // count as a failure below.
  for (;;) {
    while (first < pieces.size() && rest[first].iov_len == 0) ++first;
    if (first == pieces.size()) break;
    const ssize_t n = ::pwritev(fd_.get(), &rest[first], static_cast<int>(pieces.size() - first),
                                static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    offset += static_cast<std::uint64_t>(n);
    // With pieces of 4 and 10 bytes and n = 6, the first is used up, left becomes 2, and the
    // second goes on 2 bytes in with 8 to write.
    auto left = static_cast<std::size_t>(n);
    while (first < pieces.size() && left >= rest[first].iov_len) left -= rest[first++].iov_len;
    if (first < pieces.size()) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
      rest[first].iov_len -= left;
    }
  }
  return true;
}

bool File::write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const iovec piece{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  return write_all_at(offset, std::span<const iovec>(&piece, 1));
}

}  // namespace grelm
