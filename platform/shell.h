// The shell of the played machine: its "open" verb is xdg-open, and "regedit.exe /s FILE" runs
// the suite's own regedit from the program folder.
//
// Tests and CI switch the shell off: GRELM_SHELL=off (GRELM_SHELL=on switches it on), or when
// that is not set, HKEY_LOCAL_MACHINE "System\GrelmCD" "ShellEnabled" REG_DWORD 0. While it is
// off nothing is started; each program that would have been is noted as one line appended to
// the file that GRELM_SHELL_LOG names (when set): the program's name and each argument, joined
// by tabs, with a backslash, tab or newline inside one written as \\, \t or \n.
#pragma once

#include <filesystem>
#include <string_view>

namespace grelm::platform {

// Opens a folder or file in the desktop's handler, without waiting for it. A drive path such
// as "E:\" opens the letter's root folder. False when the path leads nowhere or the handler
// cannot be started.
bool shell_open(std::string_view path);

// Opens a web or mail address ("http://", "https://" or "mailto:", no blanks or control
// characters) in the user's browser, without waiting for it. False for any other text or when
// the handler cannot be started.
bool shell_open_address(std::string_view address);

// Imports a registry file silently, as "regedit.exe /s FILE" does, and waits until it is in.
// False when regedit is not in the program folder or fails.
bool shell_import_registry_file(const std::filesystem::path& registry_file);

}  // namespace grelm::platform
