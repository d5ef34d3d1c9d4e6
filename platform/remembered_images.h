// Discs that stay inserted: the image each virtual drive last held, kept across host restarts in
// HKEY_LOCAL_MACHINE "System\GrelmCD\RememberedImages" (one REG_SZ per letter, beside the drive
// letters), and why the host did not insert a remembered image again, in
// "System\GrelmCD\ReinsertRefusals".
#ifndef PLATFORM_REMEMBERED_IMAGES_H
#define PLATFORM_REMEMBERED_IMAGES_H

#include <filesystem>
#include <optional>
#include <string>

#include "platform/drive_letter.h"
#include "platform/registry.h"

namespace grelm::platform {

// Remembers the image now in the drive, or with an empty path that the drive was emptied; either
// way an earlier refusal is forgotten. The first form makes these changes within another edit of
// HKEY_LOCAL_MACHINE.
bool remember_image(HiveEdit& edit, DriveLetter letter, const std::filesystem::path& image);
bool remember_image(DriveLetter letter, const std::filesystem::path& image);
std::optional<std::filesystem::path> remembered_image(DriveLetter letter);

// Why the remembered image was not inserted at the host's start, in words for the user.
bool note_reinsert_refusal(DriveLetter letter, const std::string& reason);
std::optional<std::string> reinsert_refusal(DriveLetter letter);

}  // namespace grelm::platform

#endif  // PLATFORM_REMEMBERED_IMAGES_H
