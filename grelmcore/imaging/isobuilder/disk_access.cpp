// Attributes and listings through stat, open and readdir.
#include "grelmcore/imaging/isobuilder/disk_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "platform/regular_file.h"

namespace grelm::iso {

namespace {

// The text of a symbolic link, however long; nothing when it cannot be read.
std::optional<std::string> link_text(const std::string& path, std::size_t size_hint) {
  // readlink cuts a long text without saying so, so only a result shorter than the buffer is known
  // to be complete. The extra byte makes room for that test: a hint of 10 gives 65 bytes, and a
  // result of 65 doubles the buffer and reads again.
  std::string target(std::max<std::size_t>(size_hint, 64) + 1, '\0');
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    target.resize(2 * target.size());  // the link changed while it was read
  }
}

}  // namespace

std::optional<DiskAttributes> read_attributes(const std::string& path, Links links) {
  struct stat st {};
  // With links followed, stat describes the target, so the link branch below is reached only with
  // Links::Keep.
  const int status = links == Links::Keep ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  if (status != 0) return std::nullopt;
  DiskAttributes attributes;
  if (S_ISLNK(st.st_mode)) {
    auto target = link_text(path, static_cast<std::size_t>(st.st_size));
    if (!target) return std::nullopt;
    attributes.kind = DiskAttributes::Kind::Link;
    attributes.link_target = std::move(*target);
  } else if (S_ISDIR(st.st_mode)) {
    attributes.kind = DiskAttributes::Kind::Directory;
  } else if (S_ISREG(st.st_mode)) {
    attributes.kind = DiskAttributes::Kind::File;
    attributes.size = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    attributes.kind = DiskAttributes::Kind::Device;
  }
  attributes.modified = st.st_mtime;
  attributes.accessed = st.st_atime;
  attributes.changed = st.st_ctime;
  // Looks at the owner's write bit alone, not at whether this process may write.
  attributes.read_only = (st.st_mode & S_IWUSR) == 0;
  // Keeps the set-user-ID, set-group-ID and sticky bits along with the nine access bits, and drops
  // the file type.
  attributes.permissions = st.st_mode & 07777;
  attributes.device = st.st_dev;
  attributes.inode = st.st_ino;
  return attributes;
}

std::optional<std::string> why_unreadable(const std::string& path) {
  const int fd = platform::open_regular_file(path.c_str());
  // errno is read at once, before another call can change it.
  if (fd < 0) return platform::open_error_text(errno);
  ::close(fd);
  return std::nullopt;
}

bool is_drive_path(const std::string& path) {
  // The cast matters because isalpha is undefined for negative char values. "E:" alone is too
  // short to count.
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

bool is_drive_root(const std::string& path) {
  if (path.empty() || path.back() != '/') return false;
  struct stat self {};
  struct stat above {};
  if (::stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  if (::stat((path + "..").c_str(), &above) != 0) return false;
  // Above a mount point ".." lies on another device; at "/" it is the same folder, so the inode is
  // equal.
  return self.st_dev != above.st_dev || self.st_ino == above.st_ino;
}

std::optional<FolderListing> FolderListing::open(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::nullopt;
  return FolderListing(dir);
}

FolderListing::~FolderListing() {
  if (dir_ != nullptr) ::closedir(dir_);
}

FolderListing::FolderListing(FolderListing&& other) noexcept
    : dir_(std::exchange(other.dir_, nullptr)) {}

const char* FolderListing::next() {
  const dirent* entry = ::readdir(dir_);
  // The name belongs to the stream and may be overwritten by the next call, so a caller that keeps
  // it must copy it.
  return entry != nullptr ? entry->d_name : nullptr;
}

}  // namespace grelm::iso
