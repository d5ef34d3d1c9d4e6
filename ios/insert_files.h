// The files of an insert, opened and checked before the drive is held: an image, or a disc file
// of another format and the files it names. Opening looks each path up, maybe on that very drive,
// and the driver then reads these files and no others.
#pragma once

#include <string>
#include <vector>

#include "ios/vmm_services.h"

namespace grelm::ios {

// The file at `path` first, then the files its disc names; empty, with the reason in `refusal`,
// when one cannot be opened, reading it may need a drive, or the file describes no disc.
std::vector<VmmServices::Handed> open_files_for_insert(const std::string& path,
                                                       std::string& refusal);

}  // namespace grelm::ios
