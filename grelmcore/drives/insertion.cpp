// The insert request, then a query, the host's note of the image and a look at the folder;
// what came of it.
#include "grelmcore/drives/insertion.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>

#include "facts/control_codes.h"
#include "grelmcore/common/reason_text.h"
#include "grelmcore/drives/virtual_drive_driver.h"
#include "grelmcore/grelmcore_tools.h"
#include "platform/drive_letters.h"
#include "platform/mount_table.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::drives {
namespace {

// Why the folder's listing cannot be read; nothing when it can.
std::optional<std::string> unlistable(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return std::strerror(errno);
  errno = 0;
  const bool read = ::readdir(listing) != nullptr || errno == 0;
  const int error = errno;
  ::closedir(listing);
  if (!read) return std::strerror(error);
  return std::nullopt;
}

// The host replaces a drive's mount at a change of disc, so a folder may be between two mounts
// for a moment; it is looked at again at each change of the mount table, and at least this
// often for what the table does not show, until it counts as not mounted.
constexpr auto kMountReplacementWait = std::chrono::seconds(2);
constexpr auto kLongestLookInterval = std::chrono::milliseconds(100);

// What the drive holds and whether its folder is mounted, looked at until the folder is mounted,
// the drive holds something else, or the wait is over.
std::optional<InsertOutcome> drive_after_insert(platform::DriveLetter letter,
                                                InsertReport& report) {
  const auto deadline = std::chrono::steady_clock::now() + kMountReplacementWait;
  platform::MountTableWatch mount_changes;
  for (;;) {
    const std::optional<std::uint16_t> type = running_driver().query_image_type(letter);
    if (!type) return InsertOutcome::DriverUnreachable;
    if (*type == kEmptyDriveImageType) return InsertOutcome::EmptiedSince;
    // The host notes the image a drive holds after every insert and eject.
    const std::optional<std::filesystem::path> noted = platform::inserted_image(letter);
    if (noted && !noted->empty() && *noted != report.image) {
      report.other_image = noted->string();
      return InsertOutcome::ReplacedSince;
    }
    const std::optional<std::filesystem::path> folder = platform::root_folder(letter);
    if (folder) report.folder = *folder;
    if (folder && !platform::mounts_on(*folder).empty()) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return InsertOutcome::FolderNotMounted;
    mount_changes.wait_for_change(std::min(
        kLongestLookInterval, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
  }
}

// What the drive and its folder show once the driver took the image.
InsertOutcome check_after_insert(platform::DriveLetter letter, InsertReport& report) {
  if (const std::optional<InsertOutcome> changed = drive_after_insert(letter, report)) {
    return *changed;
  }
  const std::filesystem::path folder = report.folder;
  // Listing the root makes the host look at the drive, which mounts the new medium.
  if (const std::optional<std::string> why = unlistable(folder)) {
    report.reason = *why;
    return InsertOutcome::FolderUnreadable;
  }
  return InsertOutcome::Shown;
}

}  // namespace

std::string absolute_image_path(const char* path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string(path) : absolute.string();
}

InsertReport insert_and_check(platform::DriveLetter letter, const char* path) {
  InsertReport report;
  report.image = absolute_image_path(path);
  switch (running_driver().insert(letter, report.image)) {
    case InsertAnswer::DriverUnreachable:
      report.outcome = InsertOutcome::DriverUnreachable;
      break;
    case InsertAnswer::PathNotUtf8:
      report.outcome = InsertOutcome::PathNotUtf8;
      break;
    case InsertAnswer::PathTooLong:
      report.outcome = InsertOutcome::PathTooLong;
      break;
    case InsertAnswer::Refused:
      report.outcome = InsertOutcome::Refused;
      break;
    case InsertAnswer::Accepted:
      report.outcome = check_after_insert(letter, report);
      break;
  }
  return report;
}

}  // namespace grelm::drives
