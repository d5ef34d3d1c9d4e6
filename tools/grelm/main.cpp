// grelm: the command-line front end of the Grelm CD 2002 image library.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"

namespace {

using grelm::cli::kExitFailure;
using grelm::cli::kExitOk;
using grelm::cli::kExitUsage;

constexpr char kUsage[] =
    "Usage: grelm COMMAND [OPTIONS] FILES\n"
    "\n"
    "Commands:\n"
    "  info IMAGE              show the image's title, maker, date, protection, format,\n"
    "                          compression and, for audio images, the table of contents\n"
    "  check IMAGE             check the header and that every block can be read\n"
    "      --password          also check a password (asked for, or read from standard input)\n"
    "  pack SOURCE IMAGE       make an image of SOURCE, a file of 2,048-byte sectors\n"
    "      --title TEXT        image title (16 bytes at most are kept; default \"No title\")\n"
    "      --maker TEXT        maker name (16 bytes at most are kept; default \"Grelm CD 2002\")\n"
    "      --password          protect the image (asked for twice, or read from standard input)\n"
    "      --compress          compress the blocks\n"
    "      --type data|video   image type (default data)\n"
    "      --threads N         compress on N threads (default GRELM_THREADS, or one per core)\n"
    "  pack DISC.cue IMAGE     make an audio image of a CUE/BIN audio disc\n"
    "  unpack IMAGE OUTPUT     write the image's sectors back out to OUTPUT\n"
    "  mkiso FOLDER IMAGE      make an image of FOLDER as an ISO 9660 file system with Rock\n"
    "                          Ridge and Joliet names\n"
    "      --title TEXT, --maker TEXT, --password, --compress, --threads N   as for pack\n"
    "      --volume TEXT       volume identifier (default \"CDROM\"; \"Video CD\" makes a video\n"
    "                          image)\n"
    "  install                 install the virtual drive driver from the program folder\n"
    "  uninstall               remove the virtual drive driver\n"
    "  need N                  set up N virtual drives from the next start of grelm-ios\n"
    "  drives                  list the drive letters in use: class, image, mount point\n"
    "  insert LETTER IMAGE     insert an image into a virtual drive\n"
    "      --password          enter the password of a protected image (asked for, or read\n"
    "                          from standard input)\n"
    "      --open              open the drive's folder afterwards\n"
    "  eject LETTER            empty a virtual drive\n"
    "  attach LETTER DISC.cue  map a letter to an emulated CD-ROM drive playing a CUE/BIN disc\n"
    "  detach LETTER           remove an emulated CD-ROM drive's letter\n"
    "  cdroms                  list the CD-ROM drives reachable with SCSI commands\n"
    "  toc LETTER              show the table of contents of the disc in a CD-ROM drive\n"
    "  mirror LETTER IMAGE     copy the disc in a CD-ROM drive into an image\n"
    "      --title TEXT, --maker TEXT, --password, --compress, --threads N   as for pack\n"
    "  rip LETTER FOLDER       encode the audio tracks of a disc to FOLDER/1.mp3, 2.mp3, ...\n"
    "      --tracks 1,3        only these tracks (default all)\n"
    "      --bitrate KBPS      32 to 320 (default 128)\n"
    "      --mode MODE         stereo, joint, ms or mono (default joint)\n"
    "      --version 1|2       MPEG I or MPEG II (default 1)\n"
    "      --playlist          write the playlist FOLDER/Winamp.m3u\n"
    "      --threads N         encode up to N tracks at once (default as for pack)\n"
    "  registry check          tell whether the registry hives (SYSTEM.reg, USER.reg) are sound\n"
    "  registry reset          keep each damaged hive as NAME.bad and start a fresh one (the\n"
    "                          settings it held are gone: run install and need again)\n"
    "\n"
    "Commands that use the drive table refuse to run while SYSTEM.reg is damaged.\n"
    "Passwords are never taken from the command line.\n";

struct Command {
  std::string_view name;
  int (*run)(std::span<char* const> words);
  bool uses_registry;  // reads or writes the machine hive (drive letters, driver settings)
};

constexpr Command kCommands[] = {
    {"info", grelm::cli::run_info, false},         {"check", grelm::cli::run_check, false},
    {"pack", grelm::cli::run_pack, false},         {"unpack", grelm::cli::run_unpack, false},
    {"mkiso", grelm::cli::run_mkiso, true},  // a source may name a drive letter
    {"install", grelm::cli::run_install, true},    {"uninstall", grelm::cli::run_uninstall, true},
    {"need", grelm::cli::run_need, true},          {"drives", grelm::cli::run_drives, true},
    {"insert", grelm::cli::run_insert, true},      {"eject", grelm::cli::run_eject, true},
    {"attach", grelm::cli::run_attach, true},      {"detach", grelm::cli::run_detach, true},
    {"cdroms", grelm::cli::run_cdroms, true},      {"toc", grelm::cli::run_toc, true},
    {"mirror", grelm::cli::run_mirror, true},      {"rip", grelm::cli::run_rip, true},
    {"registry", grelm::cli::run_registry, false},
};

bool asks_for_help(std::span<char* const> words) {
  for (const std::string_view word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

int usage_error(const char* message) {
  grelm::cli::print_error("%s", message);
  std::fputs("Try 'grelm --help'.\n", stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> words(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  if (words.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (asks_for_help(words)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const std::string_view name = words[0];
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    if (command.uses_registry && !grelm::cli::machine_hive_usable()) return kExitFailure;
    try {
      return command.run(words.subspan(1));
    } catch (const grelm::cli::UsageError& error) {
      return usage_error(error.what());
    }
  }
  return usage_error(("unknown command '" + std::string(name) + "'").c_str());
}
