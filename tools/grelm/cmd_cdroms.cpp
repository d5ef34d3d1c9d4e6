// grelm cdroms: the CD-ROM drives the SCSI layer finds, with their letters and addresses.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"

namespace grelm::cli {

int run_cdroms(std::span<char* const> words) {
  const Args args(words, {}, 0);
  DriveList list{};
  if (gm_get_phy_cdrom(&list) == 0) {
    print_error("no CD-ROM drive can be reached with SCSI commands");
    return kExitFailure;
  }
  for (std::uint8_t k = 0; k < list.count; ++k) {
    const DriveDescriptor& drive = list.drives[k];
    if (drive.letter >= 'A' && drive.letter <= 'Z') {
      std::printf("%c:  %s\n", static_cast<char>(drive.letter), drive.identification);
    } else {
      std::printf("--  %s\n", drive.identification);
    }
  }
  return kExitOk;
}

}  // namespace grelm::cli
