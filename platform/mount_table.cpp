// Mounts from /proc/self/mounts, whose fields getmntent decodes.
#include "platform/mount_table.h"

#include <mntent.h>
#include <sys/vfs.h>

#include <cstdio>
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

// Whether `path` is `folder` or lies below it.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty last part of a folder written with a final '/'
    if (p == path.end() || *p != *f) return false;
  }
  return true;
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

bool lies_on_virtual_drive(const std::filesystem::path& path) {
  // A file on no FUSE file system lies on no drive mount: no need to read the mount table.
  struct statfs file_system {};
  if (::statfs(path.c_str(), &file_system) == 0 && file_system.f_type != kFuseMagic) return false;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  // The mount that holds the path is the last one made on the longest folder containing it.
  const std::vector<MountEntry> mounts = mount_table();
  const MountEntry* holder = nullptr;
  std::size_t holder_depth = 0;
  for (const MountEntry& mount : mounts) {
    if (!is_within(resolved, mount.folder)) continue;
    const auto depth =
        static_cast<std::size_t>(std::distance(mount.folder.begin(), mount.folder.end()));
    if (holder == nullptr || depth >= holder_depth) {
      holder = &mount;
      holder_depth = depth;
    }
  }
  return holder != nullptr && holder->type == kVirtualDriveFileSystem;
}

}  // namespace grelm::platform
