// The program folder: the folder of the running process's executable file, where the suite's
// programs and the driver files they install ship side by side.
#ifndef PLATFORM_PROGRAM_FOLDER_H
#define PLATFORM_PROGRAM_FOLDER_H

#include <filesystem>

namespace grelm::platform {

// Empty when the executable cannot be found.
std::filesystem::path program_folder();

}  // namespace grelm::platform

#endif  // PLATFORM_PROGRAM_FOLDER_H
