// Program-relative paths: "category.inf" and the help page lie in the program's own folder.
#pragma once

#include <filesystem>

namespace grelmdesk {

// An absolute path is returned unchanged and an empty one stays empty; any other is taken
// relative to the program's folder.
std::filesystem::path program_relative(const std::filesystem::path& path);

// "category.inf" in the program's folder; for an installed program, whose folder other users
// share, or when that folder cannot be written, in the user's data folder instead.
std::filesystem::path library_file_path();

}  // namespace grelmdesk
