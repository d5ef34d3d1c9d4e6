// Opening the help page.
#include "grelmdesk/shell/help_page.h"

#include "platform/system_files.h"
#include "platform/shell.h"

namespace grelmdesk {

void open_help_page() {
  grelm::platform::shell_open(grelm::platform::shipped_file(kHelpPageName).string());
}

}  // namespace grelmdesk
