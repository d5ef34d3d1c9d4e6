// Command-line file checks through open and stat.
#include "tools/grelm/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/grelm/diagnostics.h"

namespace grelm::cli {
namespace {

// Opens `path` for reading without waiting on it (a FIFO would hold the command) and takes its
// status; prints why that failed or why it is no file to read.
bool stat_readable(const char* path, struct stat& status) {
  // Opening a directory read-only succeeds, so the file type has to be checked afterwards.
  // O_NOCTTY keeps a terminal named by mistake from becoming the controlling one.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    print_error("cannot open %s: %s", path, std::strerror(errno));
    return false;
  }
  const bool ok = ::fstat(fd, &status) == 0;
  // Printed before close, which could change errno.
  if (!ok) print_error("cannot read %s: %s", path, std::strerror(errno));
  ::close(fd);
  if (ok && S_ISDIR(status.st_mode)) {
    print_error("%s is a directory", path);
    return false;
  }
  if (ok && !S_ISREG(status.st_mode)) {
    print_error("%s is not a regular file", path);
    return false;
  }
  return ok;
}

}  // namespace

bool check_readable(const char* path) {
  struct stat status {};
  return stat_readable(path, status);
}

std::optional<std::uint64_t> readable_file_size(const char* path) {
  struct stat status {};
  if (!stat_readable(path, status)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool check_writable(const char* path) {
  struct stat status {};
  if (::stat(path, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      print_error("%s is a directory", path);
      return false;
    }
    if (::access(path, W_OK) != 0) {
      print_error("cannot write %s: %s", path, std::strerror(errno));
      return false;
    }
    return true;
  }
  // A bare name such as "out.img" has an empty parent, which stands for the current folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Only ENOENT leaves room for a new file; any other stat error is refused at once. Adding a
  // directory entry takes both write and search permission on the folder.
  if (errno != ENOENT || ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    print_error("cannot create %s: %s", path, std::strerror(errno));
    return false;
  }
  return true;
}

// Compares device and inode numbers, so hard links and symbolic links to one file match although
// the paths differ. If either path does not exist the answer is false, which lets a new output
// file through.
bool same_file(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void remove_incomplete(const char* path) {
  struct stat status {};
  // lstat does not follow symbolic links, so a link at this path is left alone along with its
  // target.
  if (::lstat(path, &status) == 0 && S_ISREG(status.st_mode) && ::unlink(path) == 0) {
    print_error("%s was removed", path);
  }
}

}  // namespace grelm::cli
