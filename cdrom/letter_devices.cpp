// Which backend a CD-ROM letter's device and volume come from: the letter table decides.
#include <optional>
#include <variant>

#include "cdrom/drive_volume.h"
#include "cdrom/emulated_disc.h"
#include "cdrom/scsi_device.h"
#include "cdrom/sg_device_linux.h"
#include "platform/drive_letters.h"

namespace grelm::platform {
namespace {

// Looks a letter up in the drive letter table and opens the backend its entry names, SgDevice for
// a physical CD-ROM or EmulatedDisc for an emulated one. Both openers go through cdrom_entry
// first, so a letter with no entry or another kind of drive ends as a null pointer. They differ in
// access: a pass-through device may be asked for writing, a volume is opened read-only.
std::optional<DriveLetterEntry> cdrom_entry(DriveLetter letter) {
  std::optional<DriveLetterEntry> entry = drive_letter_table()[letter.index()];
  if (!entry ||
      (entry->kind != DriveKind::PhysicalCdrom && entry->kind != DriveKind::EmulatedCdrom)) {
    return std::nullopt;
  }
  return entry;
}

std::unique_ptr<EmulatedDisc> load_emulated(const DriveLetterEntry& entry, DriveLetter letter) {
  auto loaded = EmulatedDisc::load(entry.target);
  // Null when load returned another alternative of the variant; that value is dropped, so callers
  // learn only that there is no disc.
  auto* disc = std::get_if<std::unique_ptr<EmulatedDisc>>(&loaded);
  if (disc == nullptr) return nullptr;
  (*disc)->set_letter(letter);
  return std::move(*disc);
}

}  // namespace

std::unique_ptr<ScsiDevice> open_scsi_device(DriveLetter letter, bool writable) {
  const std::optional<DriveLetterEntry> entry = cdrom_entry(letter);
  if (!entry) return nullptr;
  if (entry->kind == DriveKind::PhysicalCdrom) return SgDevice::open(entry->target, writable);
  // The files of an emulated disc are only ever read.
  return writable ? nullptr : load_emulated(*entry, letter);
}

std::unique_ptr<DriveVolume> open_drive_volume(DriveLetter letter) {
  const std::optional<DriveLetterEntry> entry = cdrom_entry(letter);
  if (!entry) return nullptr;
  if (entry->kind == DriveKind::PhysicalCdrom) return SgDevice::open(entry->target, false);
  return load_emulated(*entry, letter);
}

}  // namespace grelm::platform
