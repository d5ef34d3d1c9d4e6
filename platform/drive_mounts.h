// Where the I/O supervisor host shows the CD file system of a CD-ROM letter that has no mount of
// its own (an emulated drive, or a physical drive whose disc the system did not mount), kept in
// HKEY_LOCAL_MACHINE "System\GrelmCD\DriveMounts", one REG_SZ per letter, while the host runs.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/drive_letter.h"

namespace grelm::platform {

bool publish_drive_mount(DriveLetter letter, const std::filesystem::path& mount_point);
bool unpublish_drive_mount(DriveLetter letter);
std::optional<std::filesystem::path> published_drive_mount(DriveLetter letter);

}  // namespace grelm::platform
