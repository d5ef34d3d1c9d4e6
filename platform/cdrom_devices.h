// This machine's physical CD-ROM drives and where their discs are mounted.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace grelm::platform {

// The block devices /dev/sr0, /dev/sr1, ... in device order (sr2 before sr10).
std::vector<std::filesystem::path> cdrom_devices();

// Whether two paths name one device, following links such as /dev/cdrom.
bool same_device(const std::filesystem::path& a, const std::filesystem::path& b);

// Where the file system on `device` (or on the device a link such as /dev/cdrom names) is
// mounted; nothing when it is not.
std::optional<std::filesystem::path> mount_point_of(const std::filesystem::path& device);

}  // namespace grelm::platform
