// grelm insert LETTER IMAGE [--password] [--open]: an image into a virtual drive, after the
// checks the desktop program makes first: a valid image, and for a protected one its password.
#include <cstdio>

#include "grelmcore/grelmcore.h"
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

}  // namespace

int run_insert(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  const char* path = args.operand(1);
  if (!check_readable(path) || !unlock_image(path, args.has("password"))) return kExitFailure;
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
