// The insert request, then a query, the host's note of the image and a look at the folder;
// gm_insert_and_check.
#include "grelmcore/drives/insertion.h"

#include <dirent.h>

#include <cerrno>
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

// What the drive and its folder show once the driver took the image.
InsertOutcome check_after_insert(platform::DriveLetter letter, InsertReport& report) {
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
  if (!folder || platform::mounts_on(*folder).empty()) return InsertOutcome::FolderNotMounted;
  // Listing the root makes the host look at the drive, which mounts the new medium.
  if (const std::optional<std::string> why = unlistable(*folder)) {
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

namespace {

using grelm::drives::InsertOutcome;

int32_t outcome_code(InsertOutcome outcome) {
  switch (outcome) {
    case InsertOutcome::DriverUnreachable:
      return GM_INSERT_DRIVER_UNREACHABLE;
    case InsertOutcome::PathNotUtf8:
      return GM_INSERT_PATH_NOT_UTF8;
    case InsertOutcome::PathTooLong:
      return GM_INSERT_PATH_TOO_LONG;
    case InsertOutcome::Refused:
      return GM_INSERT_REFUSED;
    case InsertOutcome::EmptiedSince:
      return GM_INSERT_EMPTIED_SINCE;
    case InsertOutcome::ReplacedSince:
      return GM_INSERT_REPLACED_SINCE;
    case InsertOutcome::FolderNotMounted:
      return GM_INSERT_FOLDER_NOT_MOUNTED;
    case InsertOutcome::FolderUnreadable:
      return GM_INSERT_FOLDER_UNREADABLE;
    case InsertOutcome::Shown:
      break;
  }
  return GM_INSERT_SHOWN;
}

}  // namespace

int32_t gm_insert_and_check(int32_t letter, const char* path, GmInsertReport* report) {
  if (report == nullptr) return 0;
  *report = GmInsertReport{};
  const auto drive = grelm::platform::DriveLetter::from_code(letter);
  if (!drive || path == nullptr) {
    report->outcome = GM_INSERT_NOT_A_LETTER;
    return 0;
  }
  try {
    const grelm::drives::InsertReport found = grelm::drives::insert_and_check(*drive, path);
    report->outcome = outcome_code(found.outcome);
    grelm::copy_text(found.other_image, report->other_image, sizeof(report->other_image));
    grelm::copy_text(found.folder.string(), report->folder, sizeof(report->folder));
    grelm::copy_text(found.reason, report->reason, sizeof(report->reason));
    return found.outcome == InsertOutcome::Shown ? 1 : 0;
  } catch (const std::exception& error) {
    // Out of memory before the request could be made up.
    report->outcome = GM_INSERT_DRIVER_UNREACHABLE;
    grelm::copy_text(error.what(), report->reason, sizeof(report->reason));
    return 0;
  }
}
