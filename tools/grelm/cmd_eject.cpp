// grelm eject LETTER: empties a virtual drive, and says what the drive holds afterwards.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/drive_state.h"

namespace grelm::cli {
namespace {

int eject_virtual_drive(std::int32_t letter) {
  const bool held_an_image = gm_filled(letter) != 0;
  if (gm_eject(letter) == 0) {
    print_error("nothing was ejected: grelm-ios, which serves %c:, stopped answering", letter);
    return kExitFailure;
  }
  if (gm_filled(letter) != 0) {
    print_error("%c: holds an image again: one was inserted right after the eject", letter);
    return kExitFailure;
  }
  if (held_an_image) {
    std::printf("Ejected %c:\n", letter);
  } else {
    std::printf("%c: was already empty: nothing was ejected.\n", letter);
  }
  return kExitOk;
}

}  // namespace

int run_eject(std::span<char* const> words) {
  const Args args(words, {}, 1);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  const std::int32_t drive_class = gm_get_type(letter);
  if (drive_class == kVirtualDrive) return eject_virtual_drive(letter);
  // A virtual drive whose host is not running counts as a CD-ROM drive for gm_get_type.
  if (drive_class == kPhysicalCdrom && !published_as_virtual_drive(letter)) {
    std::printf("%c: is a physical CD-ROM drive: nothing was ejected.\n", letter);
    return kExitOk;
  }
  print_error("%s: nothing was ejected", not_a_virtual_drive(letter, drive_class).c_str());
  return kExitFailure;
}

}  // namespace grelm::cli
