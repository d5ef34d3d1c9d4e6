// The table of commands and their usage texts.
#include "tools/grelm/command_table.h"

#include <algorithm>

#include "tools/grelm/commands.h"

namespace grelm::cli {
namespace {

constexpr Command kCommands[] = {
    {"info", run_info, "IMAGE",
     "  info IMAGE              show the image's title, maker, date, protection, format,\n"
     "                          compression and, for audio images, the table of contents; for an\n"
     "                          ISO, raw, CUE, TOC or CHD file its tracks, modes, sizes and files\n",
     false},
    {"check", run_check, "IMAGE [--password]",
     "  check IMAGE             check the header and that every block can be read, and with a\n"
     "                          checksum trailer that every block holds the data written; for an\n"
     "                          ISO, raw, CUE, TOC or CHD file that its files are there and every\n"
     "                          sector can be read\n"
     "      --password          also check a password (asked for, or read from standard input)\n",
     false},
    {"pack", run_pack,
     "SOURCE IMAGE [--title TEXT] [--maker TEXT] [--password] [--compress] [--type data|video]\n"
     "       [--threads N] [--checksums]\n"
     "       grelm pack DISC IMAGE [--title TEXT] [--maker TEXT] [--password] [--compress]",
     "  pack SOURCE IMAGE       make an image of SOURCE, a file of 2,048-byte sectors\n"
     "      --title TEXT        image title (16 bytes at most are kept; default \"No title\")\n"
     "      --maker TEXT        maker name (16 bytes at most are kept; default \"Grelm CD 2002\")\n"
     "      --password          protect the image (asked for twice, or read from standard input)\n"
     "      --compress          compress the blocks\n"
     "      --type data|video   image type (default data)\n"
     "      --threads N         compress on N threads (default GRELM_THREADS, or one per core)\n"
     "      --checksums         add a checksum trailer that grelm check verifies\n"
     "  pack DISC IMAGE         make an image of the disc of DISC, a CUE sheet (.cue) or a cdrdao\n"
     "                          TOC file (.toc) with its files, a CHD CD image (.chd) or a raw\n"
     "                          image of 2,352-byte sectors: a data image of a single data track,\n"
     "                          else an audio image\n",
     false},
    {"unpack", run_unpack, "IMAGE OUTPUT [--password]",
     "  unpack IMAGE OUTPUT     write the image's sectors back out to OUTPUT\n"
     "      --password          enter the password of a protected image (asked for, or read\n"
     "                          from standard input)\n",
     false},
    {"mkiso", run_mkiso,
     "FOLDER IMAGE [--title TEXT] [--maker TEXT] [--password] [--volume TEXT] [--compress]\n"
     "       [--threads N] [--checksums] [--keep-links] [--unix-modes] [--unique-joliet]",
     "  mkiso FOLDER IMAGE      make an image of FOLDER as an ISO 9660 file system with Rock\n"
     "                          Ridge and Joliet names\n"
     "      --title TEXT, --maker TEXT, --password, --compress, --threads N, --checksums\n"
     "                          as for pack\n"
     "      --volume TEXT       volume identifier (default \"CDROM\"; \"Video CD\" makes a video\n"
     "                          image)\n"
     "      --keep-links        record symbolic links as links instead of what they point to\n"
     "      --unix-modes        take the permissions from the files (default: writable, and\n"
     "                          executable for folders and .exe, .com, .bat and .cmd files)\n"
     "      --unique-joliet     give names that agree in their first 64 characters distinct\n"
     "                          Joliet names ending in ~1, ~2, ... (listed) instead of failing\n",
     true},  // a source may name a drive letter
    {"install", run_install, "",
     "  install                 install the virtual drive driver into the system root and\n"
     "                          enable the grelm-ios user unit where a user systemd runs\n",
     true},
    {"uninstall", run_uninstall, "", "  uninstall               remove the virtual drive driver\n",
     true},
    {"need", run_need, "N",
     "  need N                  set up N virtual drives from the next start of grelm-ios\n", true},
    {"drives", run_drives, "",
     "  drives                  list the drive letters in use: class, image, mount point\n", true},
    {"insert", run_insert, "LETTER IMAGE [--password] [--open] [--once]",
     "  insert LETTER IMAGE     insert an image into a virtual drive (starting grelm-ios first\n"
     "                          when the driver is installed and the host is not running); an\n"
     "                          ISO, raw, CUE or TOC file is served in place, read-only\n"
     "      --password          enter the password of a protected image (asked for, or read\n"
     "                          from standard input)\n"
     "      --open              open the drive's folder afterwards\n"
     "      --once              do not insert it again when the host next starts (by default\n"
     "                          the host puts every drive's last image back at its start)\n",
     true},
    {"eject", run_eject, "LETTER", "  eject LETTER            empty a virtual drive\n", true},
    {"attach", run_attach, "LETTER DISC",
     "  attach LETTER DISC      map a letter to an emulated CD-ROM drive playing the disc of\n"
     "                          DISC: an ISO 9660 or UDF image, a raw image of 2,352-byte\n"
     "                          sectors, a CUE sheet with its BIN files or a cdrdao TOC file\n",
     true},
    {"detach", run_detach, "LETTER",
     "  detach LETTER           remove an emulated CD-ROM drive's letter\n", true},
    {"cdroms", run_cdroms, "",
     "  cdroms                  list the CD-ROM drives reachable with SCSI commands\n", true},
    {"toc", run_toc, "LETTER",
     "  toc LETTER              show the table of contents of the disc in a CD-ROM drive\n", true},
    {"mirror", run_mirror,
     "LETTER IMAGE [--title TEXT] [--maker TEXT] [--password] [--compress] [--threads N]\n"
     "       [--checksums]",
     "  mirror LETTER IMAGE     copy the disc in a CD-ROM drive into an image\n"
     "      --title TEXT, --maker TEXT, --password, --compress, --threads N, --checksums\n"
     "                          as for pack\n",
     true},
    {"rip", run_rip,
     "LETTER FOLDER [--tracks LIST] [--bitrate KBPS] [--mode MODE] [--version 1|2] [--playlist]\n"
     "       [--threads N] [--tags] [--name TEMPLATE] [--format mp3|flac|opus] [--secure]",
     "  rip LETTER FOLDER       encode the audio tracks of a disc to FOLDER/1.mp3, 2.mp3, ...\n"
     "                          (FOLDER is created when it does not exist), with the rip's\n"
     "                          log FOLDER/rip.log (checksums, AccurateRip, disc ids) and, of\n"
     "                          FLAC files, the CUE sheet FOLDER/rip.cue\n"
     "      --format FORMAT     mp3 (default; the MP3 options apply), flac (lossless) or opus\n"
     "      --secure            read every stretch until two reads agree (at most 8 reads,\n"
     "                          with the drive's C2 error pointers); a frame never confirmed\n"
     "                          fails its track\n"
     "      --tracks 1,3        only these audio tracks (default all; data tracks are left\n"
     "                          out and named)\n"
     "      --bitrate KBPS      32 to 320 (default 128)\n"
     "      --mode MODE         stereo, joint, ms or mono (default joint)\n"
     "      --version 1|2       MPEG I or MPEG II (default 1)\n"
     "      --playlist          write the playlist FOLDER/Winamp.m3u\n"
     "      --threads N         encode on N threads (default as for pack); on all the\n"
     "                          cores, up to 16 tracks at once share them\n"
     "      --tags              write tags (ID3v2.4 in MP3, Vorbis comments in FLAC and Opus):\n"
     "                          track number and count, and the title, artist and album the\n"
     "                          disc's CD-Text gives, else its CUE sheet\n"
     "      --name TEMPLATE     name the files from TEMPLATE: %n the track number (01, 02, ...),\n"
     "                          %t its title; with --tags or --name the playlist lists titles\n"
     "                          and names the files relative to FOLDER\n",
     true},
    {"registry", run_registry, "check | reset",
     "  registry check          tell whether the registry hives (SYSTEM.reg, USER.reg) are sound\n"
     "  registry reset          keep each damaged hive as NAME.bad and start a fresh one (the\n"
     "                          settings it held are gone: run install and need again)\n",
     false},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* find_command(std::string_view name) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [name](const Command& command) { return command.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace grelm::cli
