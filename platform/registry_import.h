// Importing a REGEDIT4 file into the hives of the system root, as regedit does. The file is
// checked whole before anything is written: a syntax error or a key under a hive other than
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER imports nothing. Each hive then takes all of its
// changes in one locked update.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/regedit_parser.h"

namespace grelm::platform {

// Files above this size are refused: no registry file of the system comes near it.
inline constexpr std::uintmax_t kMaxRegistryFileSize = 16u << 20;

// Nothing on success; otherwise what went wrong, with line 0 for the file as a whole.
std::optional<RegeditError> import_registry_file(const std::filesystem::path& file);

}  // namespace grelm::platform
