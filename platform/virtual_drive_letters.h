// The host's side of the drive-letter table: while it runs, its virtual drives hold letters
// (class CD-ROM, root folder = the drive's mount point) and it notes which image each holds, in
// HKEY_LOCAL_MACHINE "System\GrelmCD\InsertedImages", one REG_SZ per letter.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/drive_letter.h"
#include "platform/registry.h"

namespace grelm::platform {

// Up to `count` free letters from C on, lowest first, as new devices get them.
std::vector<DriveLetter> free_drive_letters(std::size_t count);

// Gives the letter to a virtual drive mounted at `mount_point` (absolute). Fails when the
// letter stands for anything but a free letter or a virtual drive.
bool publish_virtual_drive(DriveLetter letter, const std::filesystem::path& mount_point);
// Frees the letter of a virtual drive and forgets its image; fails for other letters.
bool unpublish_virtual_drive(DriveLetter letter);
// Frees every virtual drive's letter, such as those a host left behind when it died.
void unpublish_virtual_drives();

// The image now in the virtual drive; an empty path notes that the drive is empty. The first form
// makes the change within another edit of HKEY_LOCAL_MACHINE.
bool note_inserted_image(HiveEdit& edit, DriveLetter letter, const std::filesystem::path& image);
bool note_inserted_image(DriveLetter letter, const std::filesystem::path& image);
std::optional<std::filesystem::path> inserted_image(DriveLetter letter);

}  // namespace grelm::platform
