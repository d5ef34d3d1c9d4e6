// gm_install and gm_uninstall: the driver of the library's platform, put in place or removed.
#include "grelmcore/drives/installation.h"
#include "grelmcore/drives/library_platform.h"
#include "grelmcore/grelmcore.h"

namespace grelm::drives {
namespace {

void set_up_driver(InstallAction action) {
  if (library_platform() == platform::PlatformId::WindowsNt) {
    set_up_nt_driver(action);
  } else {
    set_up_win9x_driver(action);
  }
}

}  // namespace
}  // namespace grelm::drives

int32_t gm_install(void) {
  grelm::drives::set_up_driver(grelm::drives::InstallAction::Install);
  return 1;
}

int32_t gm_uninstall(void) {
  grelm::drives::set_up_driver(grelm::drives::InstallAction::Remove);
  return 1;
}
