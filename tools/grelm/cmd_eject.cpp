// grelm eject LETTER: empties a virtual drive.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"

namespace grelm::cli {

int run_eject(std::span<char* const> words) {
  const Args args(words, {}, 1);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  const std::int32_t drive_class = gm_get_type(letter);
  if (drive_class != kVirtualDrive && drive_class != kPhysicalCdrom) {
    print_error("%c: is not a virtual drive (it is %s)", letter, drive_class_name(drive_class));
    return kExitFailure;
  }
  if (gm_eject(letter) == 0) {
    print_error("cannot reach the virtual drive driver");
    return kExitFailure;
  }
  if (drive_class == kPhysicalCdrom) {
    std::printf("%c: is a physical CD-ROM drive: nothing was ejected.\n", letter);
  } else {
    std::printf("Ejected %c:\n", letter);
  }
  return kExitOk;
}

}  // namespace grelm::cli
