// The system root: the folder on this Linux machine that plays the Windows machine's disk,
// with the WINDOWS folder and the registry's hives inside.
#pragma once

#include <filesystem>
#include <system_error>

namespace grelm::platform {

// $GRELM_SYSROOT when set and non-empty, else $XDG_DATA_HOME/grelmcd/sysroot, with
// XDG_DATA_HOME defaulting to $HOME/.local/share (a relative XDG_DATA_HOME is ignored, and the
// password database stands in for an unset HOME). Read anew on every call. Empty when no home
// folder can be found.
std::filesystem::path system_root();

// Creates what is missing of the root (mode 0700) and its standard folders:
// WINDOWS/SYSTEM/IOSUBSYS, WINDOWS/INF and WINDOWS/SYSTEM32/DRIVERS. Existing folders keep
// their modes. A root whose WINDOWS/SYSTEM is made now gets the Windows 9x system files, unless
// GRELM_PLATFORM chooses NT.
std::error_code ensure_system_root(const std::filesystem::path& root);

}  // namespace grelm::platform
