// The help page that ships beside the program, opened through the shell.
#pragma once

namespace grelmdesk {

inline constexpr char kHelpPageName[] = "grelmcd.html";

// The result is ignored by every caller: the shell's own failure is all the user sees.
void open_help_page();

}  // namespace grelmdesk
