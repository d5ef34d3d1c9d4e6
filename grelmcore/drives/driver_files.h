// The driver files: copied from the program folder into a folder of the system root, or
// deleted there.
#pragma once

#include <string_view>

#include "grelmcore/drives/installation.h"

namespace grelm::drives {

// Install copies the program folder's `name` over `system_folder`/`name` of the system root in
// one step (a copy beside it, then a rename), so a reader sees the old file or the new one; a
// missing source leaves the target as it was. Remove deletes the target.
void set_up_driver_file(InstallAction action, std::string_view name,
                        std::string_view system_folder);

}  // namespace grelm::drives
