// address_of_letter: the SCSI address of a CD-ROM drive letter, from the pass-through table or
// a probe on Windows NT, from the 9x driver's identify request otherwise.
#pragma once

#include "grelmcore/grelmcore.h"
#include "platform/drive_letter.h"

namespace grelm::cd {

// Sets adapter, target, LUN and the letter; false when the letter has no SCSI address.
bool address_of_letter(platform::DriveLetter letter, DriveDescriptor& drive);

}  // namespace grelm::cd
