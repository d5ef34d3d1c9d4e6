// The kernel's table of mounts as this process sees it, and the questions the drive host and its
// clients ask of it: what is mounted on a folder, and whether reading a file may need a virtual
// drive.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/unique_fd.h"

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

// Waits for a mount or an unmount anywhere in this process's view. Made before the table is
// looked at, so that a change between the look and the wait is not missed.
class MountTableWatch {
 public:
  MountTableWatch();
  // Returns once the table changed since the watch was made or last returned, or `timeout` went
  // by; true when it changed.
  bool wait_for_change(std::chrono::milliseconds timeout);

 private:
  UniqueFd table_;
};

// Why reading the open file `fd` may need a virtual drive, in words: it "lies on a virtual
// drive", or on another FUSE file system while a FUSE daemon of this user holds a file of a
// virtual drive open (an archive or squashfs image lying on a drive, shown by its daemon).
// Nothing when it lies on a file system the kernel serves itself, or on a FUSE file system while
// no daemon reads a drive. Asked of the descriptor and the kernel's tables, so no path is looked
// up again and no FUSE daemon is asked anything.
std::optional<std::string> why_reading_may_need_a_drive(int fd);

}  // namespace grelm::platform
