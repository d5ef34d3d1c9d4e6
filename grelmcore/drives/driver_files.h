// The driver files: copied from the program folder into a folder of the system root, or
// deleted there.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "grelmcore/drives/installation.h"

namespace grelm::drives {

// The system root laid out, or nothing with the reason among the failures.
std::optional<std::filesystem::path> laid_out_system_root(InstallFailures& failures);

// Install copies the program folder's `name` over `system_folder`/`name` of the system root in
// one step (a copy beside it, then a rename), so a reader sees the old file or the new one; a
// missing source leaves the target as it was. Remove deletes the target; one that is not there
// is no failure.
void set_up_driver_file(InstallAction action, const std::filesystem::path& root,
                        std::string_view name, std::string_view system_folder,
                        InstallFailures& failures);

}  // namespace grelm::drives
