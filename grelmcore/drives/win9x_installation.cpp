// The port driver's files and its registry file, and the played system's ASPI module.
#include "grelmcore/drives/driver_files.h"
#include "grelmcore/drives/installation.h"
#include "platform/shell.h"
#include "platform/system_files.h"
#include "platform/system_root.h"

namespace grelm::drives {

void set_up_win9x_driver(InstallAction action) {
  set_up_driver_file(action, "GRELM98.PDR", "WINDOWS/SYSTEM/IOSUBSYS");
  set_up_driver_file(action, "GRELM98.INF", "WINDOWS/INF");
  // The ASPI module is the played system's, not the driver's: removing the driver leaves it.
  const std::filesystem::path root = platform::system_root();
  if (action == InstallAction::Install && !root.empty() && !platform::ensure_system_root(root)) {
    platform::place_win9x_system_files(root);
  }
  platform::shell_import_registry_file(platform::shipped_file("GRELM98.REG"));
}

}  // namespace grelm::drives
