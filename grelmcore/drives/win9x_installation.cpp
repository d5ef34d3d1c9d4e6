// The port driver's files and its registry file.
#include "grelmcore/drives/driver_files.h"
#include "grelmcore/drives/installation.h"
#include "platform/program_folder.h"
#include "platform/shell.h"

namespace grelm::drives {

void set_up_win9x_driver(InstallAction action) {
  set_up_driver_file(action, "GRELM98.PDR", "WINDOWS/SYSTEM/IOSUBSYS");
  set_up_driver_file(action, "GRELM98.INF", "WINDOWS/INF");
  platform::shell_import_registry_file(platform::shipped_file("GRELM98.REG"));
}

}  // namespace grelm::drives
