// grelm attach LETTER DISC: maps a drive letter to an emulated CD-ROM drive playing the disc of
// an ISO or raw image, a CUE sheet or a TOC file. The file and the files it names are checked
// first, so a letter never names a disc that cannot be played.
#include <cstdio>
#include <filesystem>
#include <variant>

#include "cdrom/emulated_disc.h"
#include "platform/drive_letters.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/host_follow.h"

namespace grelm::cli {

int run_attach(std::span<char* const> words) {
  const Args args(words, {}, 2);
  const auto letter = *platform::DriveLetter::from_code(parse_drive_letter(args.operand(0)));
  std::error_code error;
  const std::filesystem::path cue = std::filesystem::absolute(args.operand(1), error);
  auto disc = platform::EmulatedDisc::load(cue);
  if (const auto* reason = std::get_if<std::string>(&disc)) {
    print_error("cannot play %s: %s", args.operand(1), reason->c_str());
    return kExitFailure;
  }
  const auto entry = platform::drive_letter_table()[letter.index()];
  if (entry && entry->kind != platform::DriveKind::EmulatedCdrom) {
    print_error("%c: is in use; detach or free it first", letter.upper());
    return kExitFailure;
  }
  if (!platform::assign_drive_letter(letter, {platform::DriveKind::EmulatedCdrom, cue})) {
    print_error("cannot write the drive-letter table");
    return kExitFailure;
  }
  const auto tracks = std::get<0>(disc)->disc().tracks();
  const HostFollow followed = wait_for_host_drive(letter, true);
  std::printf("Attached %s to %c: (%zu track%s)\n", cue.c_str(), letter.upper(), tracks.size(),
              tracks.size() == 1 ? "" : "s");
  if (followed == HostFollow::NotFollowed) {
    print_error("the I/O supervisor host does not show %c: yet; its log may say why",
                letter.upper());
  }
  return kExitOk;
}

}  // namespace grelm::cli
