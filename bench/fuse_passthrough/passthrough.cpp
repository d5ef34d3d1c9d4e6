// The least a FUSE file system can do: show one folder's regular files, read with pread. The
// mount benchmark compares the virtual drive against it, to tell FUSE's own cost from ours.
#define FUSE_USE_VERSION 312
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The source folder, handed to FUSE as the file system's private data.
std::string source_path(const char* path) {
  return *static_cast<const std::string*>(fuse_get_context()->private_data) + path;
}

int get_attributes(const char* path, struct stat* st, fuse_file_info*) {
  return ::lstat(source_path(path).c_str(), st) == 0 ? 0 : -errno;
}

int open_file(const char* path, fuse_file_info* info) {
  const int fd = ::open(source_path(path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  info->fh = static_cast<std::uint64_t>(fd);
  info->keep_cache = 1;
  return 0;
}

int read_file(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  const ssize_t n = ::pread(static_cast<int>(info->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int release_file(const char*, fuse_file_info* info) {
  ::close(static_cast<int>(info->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuse_passthrough SOURCE MOUNTPOINT [fuse options]\n");
    return 2;
  }
  std::string source = argv[1];
  fuse_operations ops{};
  ops.getattr = get_attributes;
  ops.open = open_file;
  ops.read = read_file;
  ops.release = release_file;
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &ops, &source);
}
