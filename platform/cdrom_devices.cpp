// CD-ROM device nodes from /dev and mounts from the kernel's mount table.
#include "platform/cdrom_devices.h"

#include <mntent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

namespace grelm::platform {
namespace {

// The number of an "srN" name; nothing for any other name.
std::optional<unsigned> cdrom_number(const std::string& name) {
  // The prefix must be followed by at least one character, so a bare "sr" is refused.
  if (name.size() < 3 || !name.starts_with("sr")) {
    return std::nullopt;
  }
  unsigned number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + 2, end, number);
  // The digits must run to the end of the name: "sr10" gives 10, while "sr1x" stops at the x and
  // is refused. A number too large for unsigned is refused too.
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return number;
}

bool is_block_device(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode);
}

// Resolves links so that paths can be compared, and falls back to the path as given if resolving
// fails.
std::filesystem::path canonical_or_same(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

}  // namespace

std::vector<std::filesystem::path> cdrom_devices() {
  std::vector<std::pair<unsigned, std::filesystem::path>> found;
  std::error_code error;
  // Errors go to the error code instead of being thrown. If /dev cannot be read the list is empty,
  // and a failure partway keeps the drives found so far.
  for (std::filesystem::directory_iterator entry("/dev", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::optional<unsigned> number = cdrom_number(entry->path().filename().string());
    if (number && is_block_device(entry->path())) {
      found.emplace_back(*number, entry->path());
    }
  }
  // Pairs sort by number first, which puts sr2 before sr10; sorting by path alone would reverse
  // them.
  std::sort(found.begin(), found.end());
  std::vector<std::filesystem::path> devices;
  for (auto& [number, path] : found) {
    devices.push_back(std::move(path));
  }
  return devices;
}

bool same_device(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Compares resolved paths, not device numbers, so two separate nodes for one drive count as
  // different.
  return canonical_or_same(a) == canonical_or_same(b);
}

std::optional<std::filesystem::path> mount_point_of(const std::filesystem::path& device) {
  const std::filesystem::path wanted = canonical_or_same(device);
  std::FILE* table = ::setmntent("/proc/self/mounts", "r");
  if (table == nullptr) {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> mount_point;
  mntent entry{};
  char strings[4096];
  while (!mount_point && ::getmntent_r(table, &entry, strings, sizeof strings) != nullptr) {
    // Sources such as "proc" or "tmpfs" are not paths and are skipped; resolving them would treat
    // them as relative to the working directory.
    if (entry.mnt_fsname[0] == '/' && canonical_or_same(entry.mnt_fsname) == wanted) {
      // The entry's strings live in the buffer that the next getmntent_r call overwrites, so the
      // directory is copied here. Setting it also ends the loop at the first match.
      mount_point = entry.mnt_dir;
    }
  }
  ::endmntent(table);
  return mount_point;
}

}  // namespace grelm::platform
