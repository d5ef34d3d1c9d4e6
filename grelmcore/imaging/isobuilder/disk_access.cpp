// Attributes and listings through stat, open and readdir.
#include "grelmcore/imaging/isobuilder/disk_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <utility>

#include "platform/regular_file.h"

namespace grelm::iso {

std::optional<DiskAttributes> read_attributes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  DiskAttributes attributes;
  if (S_ISDIR(st.st_mode)) {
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
  attributes.read_only = (st.st_mode & S_IWUSR) == 0;
  attributes.device = st.st_dev;
  attributes.inode = st.st_ino;
  return attributes;
}

std::optional<std::string> why_unreadable(const std::string& path) {
  const int fd = platform::open_regular_file(path.c_str());
  if (fd < 0) return platform::open_error_text(errno);
  ::close(fd);
  return std::nullopt;
}

bool is_drive_path(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

bool is_drive_root(const std::string& path) {
  if (path.empty() || path.back() != '/') return false;
  struct stat self {};
  struct stat above {};
  if (::stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  if (::stat((path + "..").c_str(), &above) != 0) return false;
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
  return entry != nullptr ? entry->d_name : nullptr;
}

}  // namespace grelm::iso
