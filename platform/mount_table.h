// The kernel's table of mounts as this process sees it, and the questions the drive host and its
// clients ask of it: what is mounted on a folder, and whether a file lies on a virtual drive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace grelm::platform {

// The file system type of the host's drive mounts.
inline constexpr std::string_view kVirtualDriveFileSystem = "fuse.grelmcd";

struct MountEntry {
  std::filesystem::path folder;
  std::string type;
};

// Every mount, in the order they were made: of mounts stacked on one folder the top one last.
std::vector<MountEntry> mount_table();

// The types of the mounts stacked on `folder` (its resolved path), bottom first.
std::vector<std::string> mounts_on(const std::filesystem::path& folder);

// Whether `path`, resolved, lies on a drive mount of the host. Resolving looks the path up, so
// this must not be asked while holding anything the drive's own file system needs.
bool lies_on_virtual_drive(const std::filesystem::path& path);

}  // namespace grelm::platform
