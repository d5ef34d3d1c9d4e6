// Files that ship beside the suite's programs and are put in place in a system root: the
// drivers, and the played Windows 9x's own ASPI module, which belongs to that system (it is
// placed when a 9x system root is made and at every driver installation, and never removed).
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace grelm::platform {

inline constexpr std::string_view kAspiModuleName = "libwnaspi32.so";
inline constexpr std::string_view kWin9xSystemFolder = "WINDOWS/SYSTEM";

// Where a file the suite ships is found: beside the program (a build tree), else in the
// installed suite's folders under the library and data directories, found from the program
// folder (an installed tree, wherever it lies); the path beside the program when it is in
// neither place; empty without a program folder.
std::filesystem::path shipped_file(std::string_view name);

// Copies `source` over `target` in one step (a copy beside it, then a rename), so a reader sees
// the old file or the new one. On failure the target is as it was and the error says why: no
// such file for a missing source, else the failing step's error.
std::error_code replace_file(const std::filesystem::path& source,
                             const std::filesystem::path& target);

// The ASPI module into <root>/WINDOWS/SYSTEM; the error when it does not ship or cannot be
// copied.
std::error_code place_win9x_system_files(const std::filesystem::path& root);

}  // namespace grelm::platform
