// Mounts from /proc/self/mounts, whose fields getmntent decodes; a file system by its device from
// /proc/self/mountinfo.
#include "platform/mount_table.h"

#include <fcntl.h>
#include <mntent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace grelm::platform {
namespace {

// The file system magic number of every FUSE mount, the host's drive mounts among them.
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;

// A folder as the mount table writes it: resolved, though the folder itself may be a dead mount
// that cannot be looked at.
std::filesystem::path resolved_folder(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(
      std::filesystem::absolute(folder, error).parent_path(), error);
  return error ? folder : parent / folder.filename();
}

// One row of /proc/self/mountinfo: its mount id, device and file system type.
struct MountInfo {
  std::string id;
  dev_t device = 0;
  std::string type;
};

std::vector<MountInfo> mount_infos() {
  std::vector<MountInfo> rows;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    MountInfo row;
    std::string parent, numbers, field;
    unsigned major_number = 0, minor_number = 0;
    fields >> row.id >> parent >> numbers;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number) != 2) continue;
    row.device = makedev(major_number, minor_number);
    while (fields >> field && field != "-") {
    }
    if (fields >> row.type) rows.push_back(std::move(row));
  }
  return rows;
}

// The first line of `file` that starts with `key`, without it; "" without one.
std::string field_of(const std::filesystem::path& file, std::string_view key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return line.substr(key.size());
  }
  return {};
}

// A FUSE daemon of this user that holds a file of a virtual drive open ("NAME (pid N)"), as the
// daemon of an archive or squashfs image lying on a drive does. The kernel's own fields answer
// (link names, mount ids), so no file system is asked anything.
std::optional<std::string> daemon_reading_a_drive(const std::vector<MountInfo>& mounts) {
  std::set<std::string> drive_mounts;
  for (const MountInfo& mount : mounts) {
    if (mount.type == kVirtualDriveFileSystem) drive_mounts.insert(mount.id);
  }
  if (drive_mounts.empty()) return std::nullopt;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    bool serves_fuse = false;
    bool reads_drive = false;
    std::error_code listing;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", listing)) {
      std::error_code unreadable;
      serves_fuse =
          serves_fuse || std::filesystem::read_symlink(fd.path(), unreadable) == "/dev/fuse";
      const std::string mount_id =
          field_of(process.path() / "fdinfo" / fd.path().filename(), "mnt_id:\t");
      reads_drive = reads_drive || drive_mounts.count(mount_id) != 0;
    }
    if (serves_fuse && reads_drive) {
      return field_of(process.path() / "status", "Name:\t") + " (pid " + pid + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<MountEntry> mount_table() {
  std::vector<MountEntry> mounts;
  std::FILE* table = ::setmntent("/proc/self/mounts", "r");
  if (table == nullptr) return mounts;
  mntent entry{};
  char strings[8192];
  while (::getmntent_r(table, &entry, strings, sizeof strings) != nullptr) {
    mounts.push_back({entry.mnt_dir, entry.mnt_type});
  }
  ::endmntent(table);
  return mounts;
}

std::vector<std::string> mounts_on(const std::filesystem::path& folder) {
  const std::filesystem::path wanted = resolved_folder(folder);
  std::vector<std::string> types;
  for (const MountEntry& mount : mount_table()) {
    if (mount.folder == wanted) types.push_back(mount.type);
  }
  return types;
}

std::optional<std::string> why_reading_may_need_a_drive(int fd) {
  struct statfs file_system {};
  if (::fstatfs(fd, &file_system) != 0) {
    return std::string("lies on a file system that cannot be examined: ") + std::strerror(errno);
  }
  if (file_system.f_type != kFuseMagic) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return std::string("lies on a FUSE file system that cannot be examined: ") +
           std::strerror(errno);
  }
  const std::vector<MountInfo> mounts = mount_infos();
  std::string type = "of unknown type";
  for (const MountInfo& mount : mounts) {
    if (mount.device == status.st_dev) type = mount.type;
  }
  if (type == kVirtualDriveFileSystem) return "lies on a virtual drive";
  // Which daemon serves which FUSE file system the kernel does not say: while any daemon reads a
  // virtual drive, an image on any FUSE file system may be read through that drive.
  if (const std::optional<std::string> daemon = daemon_reading_a_drive(mounts)) {
    return "lies on a FUSE file system (" + type + ") while the FUSE daemon " + *daemon +
           " reads a virtual drive, so reading it may need that drive";
  }
  return std::nullopt;
}

// The kernel marks an open mount table with a priority event at every change of it.
MountTableWatch::MountTableWatch() : table_(::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC)) {}

bool MountTableWatch::wait_for_change(std::chrono::milliseconds timeout) {
  pollfd watched{.fd = table_.get(), .events = POLLPRI, .revents = 0};
  // Without the table (no /proc) the wait is a plain pause.
  const int ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
  return ready > 0 && (watched.revents & (POLLPRI | POLLERR)) != 0;
}

}  // namespace grelm::platform
