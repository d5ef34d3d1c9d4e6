// Attached discs by letter, loaded when first asked for after each change of the table.
#include "cdrom/aspi/attached_discs.h"

#include <sys/stat.h>

#include <variant>

#include "platform/drive_letters.h"
#include "platform/hive_location.h"

namespace grelm::platform::aspi_module {

bool AttachedDiscs::HiveStamp::operator==(const HiveStamp& other) const {
  return path == other.path && device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         size == other.size;
}

// With no hive the stamp keeps its defaults, and a failed stat leaves just the path set; such
// stamps compare equal, so the table is not read again until something changes.
AttachedDiscs::HiveStamp AttachedDiscs::current_stamp() {
  HiveStamp stamp;
  const std::optional<HiveFile> hive = current_hive_file(Hive::LocalMachine);
  if (!hive) return stamp;
  stamp.path = hive->path();
  struct stat status {};
  // Writers replace the hive by renaming a new file over it: a new inode for every change.
  if (::stat(stamp.path.c_str(), &status) == 0) {
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.modified = status.st_mtim;
    stamp.size = status.st_size;
  }
  return stamp;
}

void AttachedDiscs::reload_if_changed() {
  HiveStamp stamp = current_stamp();
  // stamp_ is empty before the first call, so the table is then read in any case.
  if (stamp_ && *stamp_ == stamp) return;
  // The stamp was taken before the table is read, so a change in between causes one more reload
  // instead of being missed.
  stamp_ = std::move(stamp);
  const DriveLetterTable table = drive_letter_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool emulated = table[i] && table[i]->kind == DriveKind::EmulatedCdrom;
    sheets_[i] = emulated ? table[i]->target : std::filesystem::path();
    // Dropped even if the sheet is the same; requests still reading the old disc hold their own
    // pointer.
    discs_[i].reset();
  }
}

// Holds mutex_ throughout, loading included, so two requests cannot load the same disc twice.
std::shared_ptr<EmulatedDisc> AttachedDiscs::at(std::uint8_t target, std::uint8_t lun) {
  std::lock_guard lock(mutex_);
  reload_if_changed();
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (sheets_[i].empty()) continue;
    const DriveLetter letter = DriveLetter::from_index(i);
    const ScsiAddress address = EmulatedDisc::address_of(letter);
    if (address.target != target || address.lun != lun) continue;
    if (!discs_[i]) {
      auto loaded = EmulatedDisc::load(sheets_[i]);
      auto* disc = std::get_if<std::unique_ptr<EmulatedDisc>>(&loaded);
      // A failed load is not remembered, so the next request for this address tries again.
      if (disc == nullptr) return nullptr;
      (*disc)->set_letter(letter);
      discs_[i] = std::move(*disc);
    }
    return discs_[i];
  }
  return nullptr;
}

}  // namespace grelm::platform::aspi_module
