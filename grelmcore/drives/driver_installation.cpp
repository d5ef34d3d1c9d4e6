// gm_install and gm_uninstall: the driver of the library's platform, put in place or removed.
#include "grelmcore/drives/installation.h"
#include "grelmcore/drives/library_platform.h"
#include "grelmcore/grelmcore.h"

namespace grelm::drives {

InstallFailures set_up_driver(InstallAction action) {
  InstallFailures failures;
  if (library_platform() == platform::PlatformId::WindowsNt) {
    set_up_nt_driver(action, failures);
  } else {
    set_up_win9x_driver(action, failures);
  }
  return failures;
}

}  // namespace grelm::drives

// A driver that could not be put in place (or removed) answers 0: answering 1 whatever
// happened would tell the caller it is installed when nothing was copied.
int32_t gm_install(void) {
  return grelm::drives::set_up_driver(grelm::drives::InstallAction::Install).empty() ? 1 : 0;
}

int32_t gm_uninstall(void) {
  return grelm::drives::set_up_driver(grelm::drives::InstallAction::Remove).empty() ? 1 : 0;
}
