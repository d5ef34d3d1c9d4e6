// Reading a letter's table of contents for the disc commands.
#include "tools/grelm/disc_toc.h"

#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"

namespace grelm::cli {

std::optional<TocRecord> read_disc_toc(std::int32_t letter) {
  const std::int32_t drive_class = gm_get_type(letter);
  if (drive_class != kVirtualDrive && drive_class != kPhysicalCdrom) {
    print_error("%c: is not a CD-ROM drive (it is %s)", letter, drive_class_name(drive_class));
    return std::nullopt;
  }
  TocRecord toc{};
  if (gm_toc_drive(letter, &toc) == 0) {
    print_error(
        "%c: has no disc whose table of contents can be read%s", letter,
        drive_class == kVirtualDrive ? " (a virtual drive shows it for audio images only)" : "");
    return std::nullopt;
  }
  return toc;
}

}  // namespace grelm::cli
