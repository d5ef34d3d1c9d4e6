// grelm insert LETTER IMAGE [--password] [--open]: an image into a virtual drive, after the
// checks the desktop program makes first: a valid image, and for a protected one its password;
// and an image a writer left half done is refused.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "grelmcore/image/completeness.h"
#include "platform/mount_table.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/files.h"
#include "tools/grelm/host_need.h"
#include "tools/grelm/password.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"password", false}, {"open", false}};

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

}  // namespace

int run_insert(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  const char* path = args.operand(1);
  if (!image_admitted(path, args.has("password"))) return kExitFailure;
  if (!start_host_on_need()) return kExitFailure;
  const std::int32_t drive_class = gm_get_type(letter);
  if (drive_class != kVirtualDrive) {
    print_error("%c: is not a virtual drive (it is %s)", letter, drive_class_name(drive_class));
    return kExitFailure;
  }
  if (gm_insert(letter, path, args.has("open") ? 1 : 0) == 0) {
    print_error("cannot reach the virtual drive driver");
    return kExitFailure;
  }
  if (gm_filled(letter) == 0) {
    print_error("the driver refused %s; %c: is empty", path, letter);
    return kExitFailure;
  }
  std::printf("Inserted %s into %c:\n", path, letter);
  return kExitOk;
}

}  // namespace grelm::cli
