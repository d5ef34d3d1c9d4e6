// The program folder: the folder of the running process's executable file. In a build tree the
// suite's other files lie beside the programs; in an installed tree they do not (see
// system_files.h).
#pragma once

#include <filesystem>

namespace grelm::platform {

// Empty when the executable cannot be found.
std::filesystem::path program_folder();

// Whether the program runs from an installed tree (its shipped files are not beside it), where
// the program folder is shared and not the place for a user's own files.
bool runs_installed();

}  // namespace grelm::platform
