// grelm insert LETTER IMAGE [--password] [--open] [--once]: an image into a virtual drive, after
// the checks the desktop program makes first: a valid image, and for a protected one its
// password; and an image a writer left half done is refused. It says it inserted the image only
// when the drive holds it and the drive's folder shows it. The host inserts the image again when
// it next starts, unless --once asks it to forget it.
#include <cstdio>

#include "grelmcore/drives/insertion.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/completeness.h"
#include "platform/mount_table.h"
#include "platform/remembered_images.h"
#include "platform/shell.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/drive_state.h"
#include "tools/grelm/files.h"
#include "tools/grelm/host_need.h"
#include "tools/grelm/password.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"password", false}, {"open", false}, {"once", false}};

// Whether the image may go in: a valid header, a complete image, and the right password when it
// has one.
bool image_admitted(const char* path, bool password_given) {
  if (!check_readable(path)) return false;
  if (platform::lies_on_virtual_drive(path)) {
    print_error("%s lies on a virtual drive; copy it to a disk and insert the copy", path);
    return false;
  }
  std::int32_t is_protected = 0;
  if (gm_valid_image(path, &is_protected) == 0) {
    print_not_image(path);
    return false;
  }
  if (const auto incomplete = image::incompleteness_of(path)) {
    print_error("%s is incomplete: it %s; it was not inserted", path, incomplete->c_str());
    return false;
  }
  return is_protected == 0 || unlock_image(path, password_given);
}

// Says what came of an insert that did not end with the drive showing the image.
void print_failed_insert(char letter, const char* path, const drives::InsertReport& report) {
  const char* folder = report.folder.c_str();
  switch (report.outcome) {
    case drives::InsertOutcome::DriverUnreachable:
      print_error("%s was not inserted: grelm-ios, which serves %c:, stopped answering", path,
                  letter);
      break;
    case drives::InsertOutcome::PathNotUtf8:
      print_error("the path of %s is not UTF-8, which the driver takes its paths in", path);
      break;
    case drives::InsertOutcome::PathTooLong:
      print_error("the path of %s is longer than the 255 characters the driver takes", path);
      break;
    case drives::InsertOutcome::Refused:
      print_error("the driver refused %s; %c: is empty", path, letter);
      break;
    case drives::InsertOutcome::EmptiedSince:
      print_error("%c: took %s, but is empty again: it was ejected since", letter, path);
      break;
    case drives::InsertOutcome::ReplacedSince:
      print_error("%c: took %s, but holds %s now: it was inserted since", letter, path,
                  report.other_image.c_str());
      break;
    case drives::InsertOutcome::FolderNotMounted:
      if (report.folder.empty()) {
        print_error("%c: holds %s, but has no folder to show it in", letter, path);
      } else {
        print_error(
            "%c: holds %s, but its folder %s is not mounted: grelm-ios could not mount "
            "the drive (its log says why)",
            letter, path, folder);
      }
      break;
    case drives::InsertOutcome::FolderUnreadable:
      print_error("%c: holds %s, but its folder %s cannot be read: %s", letter, path, folder,
                  report.reason.c_str());
      break;
    case drives::InsertOutcome::Shown:
      break;
  }
}

}  // namespace

int run_insert(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  const char* path = args.operand(1);
  if (!image_admitted(path, args.has("password"))) return kExitFailure;
  if (!start_host_on_need()) return kExitFailure;
  const std::int32_t drive_class = gm_get_type(letter);
  if (drive_class != kVirtualDrive) {
    print_error("%s", not_a_virtual_drive(letter, drive_class).c_str());
    return kExitFailure;
  }
  const platform::DriveLetter drive = *platform::DriveLetter::from_code(letter);
  const drives::InsertReport report = drives::insert_and_check(drive, path);
  if (report.outcome != drives::InsertOutcome::Shown) {
    print_failed_insert(static_cast<char>(letter), path, report);
    return kExitFailure;
  }
  if (args.has("open")) platform::shell_open(drive.root_path());
  if (args.has("once")) {
    if (!platform::remember_image(drive, {})) {
      print_error("%s is in %c:, but the host may insert it again when it next starts", path,
                  letter);
      return kExitFailure;
    }
  }
  std::printf("Inserted %s into %c:\n", path, letter);
  return kExitOk;
}

}  // namespace grelm::cli
