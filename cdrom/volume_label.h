// The volume label of a CD-ROM letter, as GetVolumeInformation answers it: the volume
// identifier of the ISO 9660 primary volume descriptor on the disc, without its padding blanks.
#pragma once

#include <optional>
#include <string>

#include "platform/drive_letter.h"

namespace grelm::platform {

// Nothing when the letter holds no readable disc or the disc has no ISO 9660 file system.
std::optional<std::string> volume_label(DriveLetter letter);

}  // namespace grelm::platform
