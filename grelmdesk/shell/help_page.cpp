// Opening the help page.
#include "grelmdesk/shell/help_page.h"

#include "grelmdesk/shell/program_path.h"
#include "platform/shell.h"

namespace grelmdesk {

void open_help_page() { grelm::platform::shell_open(program_relative(kHelpPageName).string()); }

}  // namespace grelmdesk
