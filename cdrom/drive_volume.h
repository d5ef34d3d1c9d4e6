// The volume of a CD-ROM letter opened as a file ("\\.\E:"): the 2,048-byte user data of its
// data track, sector after sector, from a physical disc's block device or an emulated disc's
// files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/drive_letter.h"

namespace grelm::platform {

class DriveVolume {
 public:
  virtual ~DriveVolume() = default;
  // Reads from byte `offset`; the count read (short at the end), or -1 on an error.
  virtual std::ptrdiff_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

std::unique_ptr<DriveVolume> open_drive_volume(DriveLetter letter);

}  // namespace grelm::platform
