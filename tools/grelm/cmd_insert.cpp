// grelm insert LETTER IMAGE [--password] [--open] [--once]: an image into a virtual drive, after
// the checks the desktop program makes first: a valid image, and for a protected one its
// password; and an image a writer left half done is refused. A disc file of another format
// (ISO, raw, CUE sheet, TOC file) goes in when its files hold the whole disc. It says it inserted
// the image only when the drive holds it and the drive's folder shows it. The host inserts the
// image again when it next starts, unless --once asks it to forget it.
#include <cstdio>

#include "facts/unique_fd.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/grelmcore_tools.h"
#include "platform/mount_table.h"
#include "platform/regular_file.h"
#include "platform/remembered_images.h"
#include "platform/shell.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/disc_description.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/drive_state.h"
#include "tools/grelm/files.h"
#include "tools/grelm/host_need.h"
#include "tools/grelm/job_wait.h"
#include "tools/grelm/password.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"password", false}, {"open", false}, {"once", false}};

// Whether the image may go in: a valid header, a complete image, and the right password when it
// has one.
bool image_admitted(const char* path, bool password_given) {
  if (!check_readable(path)) return false;
  // The host refuses such an image: held for the insert, a drive could not answer a read that
  // needs it.
  const UniqueFd image(platform::open_regular_file(path));
  const auto why = image.valid() ? platform::why_reading_may_need_a_drive(image.get())
                                 : std::optional<std::string>();
  if (why) {
    print_error("%s %s; copy it to a disk and insert the copy", path, why->c_str());
    return false;
  }
  std::int32_t is_protected = 0;
  if (gm_valid_image(path, &is_protected) == 0) {
    if (is_described_disc(path)) return disc_admitted(path);
    print_not_image(path);
    print_formats_accepted(path);
    return false;
  }
  ReasonText incomplete{};
  if (gm_image_complete(path, incomplete.data(), incomplete.size()) == 0) {
    print_error("%s is incomplete: it %s; it was not inserted", path, incomplete.data());
    return false;
  }
  return is_protected == 0 || unlock_image(path, password_given);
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
  const FinishedJob insert(gm_job_insert(letter, path, nullptr, nullptr), nullptr);
  if (!insert.done()) {
    print_error("%s", insert.cause());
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
