// The discs attached from CUE/BIN as the ASPI module's adapter 0 sees them: the letter table's
// emulated drives at the addresses their letters give them. The table is read again whenever
// the machine's hive has changed, so an attach or detach is seen by the next request.
#pragma once

#include <sys/types.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "cdrom/emulated_disc.h"
#include "platform/drive_letter.h"

namespace grelm::platform::aspi_module {

class AttachedDiscs {
 public:
  // The disc at that target and LUN; nothing when none is attached there or it cannot be
  // played. A disc is shared by the requests that read it.
  std::shared_ptr<EmulatedDisc> at(std::uint8_t target, std::uint8_t lun);

 private:
  // Which hive file the table was read from, as the file system identifies it.
  struct HiveStamp {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = -1;
    bool operator==(const HiveStamp& other) const;
  };
  static HiveStamp current_stamp();
  void reload_if_changed();

  std::mutex mutex_;
  std::optional<HiveStamp> stamp_;
  std::array<std::filesystem::path, DriveLetter::kCount> sheets_;  // empty: no disc
  std::array<std::shared_ptr<EmulatedDisc>, DriveLetter::kCount> discs_;
};

}  // namespace grelm::platform::aspi_module
