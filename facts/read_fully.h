// Complete reads and writes of file descriptors. One read may return fewer bytes than asked for
// (a pipe, a device, a signal) and one interrupted before it moved a byte is tried again; these
// go on until the buffer is full and say exactly how far they got and why they stopped.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace grelm {

enum class ReadStop {
  Filled,     // every byte asked for was read
  EndOfFile,  // the file ended first
  Error,      // a read failed; `error` says why
};

struct ReadResult {
  std::size_t count = 0;  // bytes read, all of them valid, whatever stopped the reading
  ReadStop stop = ReadStop::Filled;
  int error = 0;  // the errno of the failed read, for ReadStop::Error

  bool filled() const { return stop == ReadStop::Filled; }
};

// Fills `out` from `offset` on through `read_some(data, size, offset)`, which reads as pread does:
// the count, 0 at the end, or -1 with errno set.
template <typename ReadSome>
ReadResult read_fully_with(ReadSome&& read_some, std::uint64_t offset,
                           std::span<std::uint8_t> out) {
  ReadResult result;
  while (result.count < out.size()) {
    const ssize_t n = read_some(out.data() + result.count, out.size() - result.count,
                                static_cast<off_t>(offset + result.count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {result.count, ReadStop::Error, errno};
    if (n == 0) return {result.count, ReadStop::EndOfFile, 0};
    result.count += static_cast<std::size_t>(n);
  }
  return result;
}

// Fills `out` from `offset` in the file on; the descriptor's own offset stays where it was.
ReadResult pread_fully(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

// Fills `out` from the descriptor's offset on, and moves that by the count read.
ReadResult read_fully(int fd, std::span<std::uint8_t> out);

// Writes every byte from the descriptor's offset on; false with errno set when a write fails
// (EIO for one that wrote nothing without saying why).
bool write_fully(int fd, std::span<const std::uint8_t> bytes);

}  // namespace grelm
