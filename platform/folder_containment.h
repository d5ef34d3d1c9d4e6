// Whether a path lies inside a folder, with drive paths ("C:\", "E:\dir") taken as the folders
// they stand for and both sides made canonical first.
#pragma once

#include <string>

namespace grelm::platform {

// False when `folder` is no existing folder.
bool lies_inside_folder(const std::string& folder, const std::string& path);

}  // namespace grelm::platform
