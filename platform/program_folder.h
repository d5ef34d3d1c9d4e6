// The program folder: the folder of the running process's executable file, and the files the
// suite ships for its programs (the driver and its setup files, the help page). In a build tree
// they lie beside the programs; in an installed tree in the suite's folders under the library
// and data directories, found from the program folder, so both work without any setting.
#ifndef PLATFORM_PROGRAM_FOLDER_H
#define PLATFORM_PROGRAM_FOLDER_H

#include <filesystem>
#include <string_view>

namespace grelm::platform {

// Empty when the executable cannot be found.
std::filesystem::path program_folder();

// Where the shipped file `name` is: beside the program, else in the installed suite's folders;
// the path beside the program when it is in neither place; empty without a program folder.
std::filesystem::path shipped_file(std::string_view name);

// Whether the program runs from an installed tree (its shipped files are not beside it), where
// the program folder is shared and not the place for a user's own files.
bool runs_installed();

}  // namespace grelm::platform

#endif  // PLATFORM_PROGRAM_FOLDER_H
