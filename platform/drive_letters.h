// The drive letters of the played machine: what each letter stands for, its drive type as
// GetDriveType answers it, and its root folder, so that "E:\dir\file" names a file here.
//
// The table lives in HKEY_LOCAL_MACHINE:
//   "System\GrelmCD\DriveLetters"  one REG_SZ per configured letter, named by the letter, "A"
//                                  to "Z", holding "KIND:ABSOLUTE PATH":
//       fixed:PATH, removable:PATH, remote:PATH, ramdisk:PATH   a folder, as that drive type
//       cdrom:DEVICE       a physical CD-ROM drive, e.g. cdrom:/dev/sr1
//       emulated:CUESHEET  an emulated CD-ROM drive playing a CUE/BIN disc
//       virtual:FOLDER     a virtual drive, published with its mount point by the host
//   "System\GrelmCD" "DetectCdromDrives"  REG_DWORD; 0 keeps physical drives that no value
//                                          names from getting letters of their own
// A value of another form stands for a drive of a type the system cannot determine.
// Letters without a value: C is the root file system "/"; each physical CD-ROM drive that no
// value names takes, in device order, the lowest letter from D on that has no value.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/drive_letter.h"

namespace grelm::platform {

// Numbered as GetDriveType numbers them.
enum class DriveType : std::uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  Cdrom = 5,
  RamDisk = 6,
};

enum class DriveKind {
  FixedFolder,
  RemovableFolder,
  RemoteFolder,
  RamDiskFolder,
  PhysicalCdrom,
  EmulatedCdrom,
  VirtualCdrom,
  Unrecognised,
};

struct DriveLetterEntry {
  DriveKind kind = DriveKind::Unrecognised;
  std::filesystem::path target;  // the folder, device, cue sheet or mount point

  bool operator==(const DriveLetterEntry&) const = default;
};

// Indexed by DriveLetter::index(); an empty slot is a free letter.
using DriveLetterTable = std::array<std::optional<DriveLetterEntry>, DriveLetter::kCount>;

// The table as it stands now: configured letters and defaults.
DriveLetterTable drive_letter_table();

// GetDriveType of "E:\" (either case, either slash); NoRootDir for anything that is not a
// drive's root path.
DriveType get_drive_type(std::string_view root_path);

// Where the letter's files are: the folder, the mount point of a virtual drive or of a mounted
// physical disc, or the I/O supervisor host's mount of an emulated or unmounted CD-ROM drive.
// Nothing for a free letter, an empty drive, or such a drive while the host does not run.
std::optional<std::filesystem::path> root_folder(DriveLetter letter);
// "E:\dir\file" (or with slashes) as a path under E's root folder; "." and ".." are resolved
// within the drive and never lead out of it. Nothing for other paths or letters without a root
// folder.
std::optional<std::filesystem::path> resolve_drive_path(std::string_view path);

// Stores the letter's value; fails for a relative target or an Unrecognised kind.
bool assign_drive_letter(DriveLetter letter, const DriveLetterEntry& entry);
// Removes the letter's value, so it is free or takes its default again.
bool remove_drive_letter(DriveLetter letter);

}  // namespace grelm::platform
