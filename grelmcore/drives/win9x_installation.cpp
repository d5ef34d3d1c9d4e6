// The port driver's files and its registry file, and the played system's ASPI module.
#include "grelmcore/drives/driver_files.h"
#include "grelmcore/drives/installation.h"
#include "platform/shell.h"
#include "platform/system_files.h"

namespace grelm::drives {

void set_up_win9x_driver(InstallAction action, InstallFailures& failures) {
  if (const auto root = laid_out_system_root(failures)) {
    set_up_driver_file(action, *root, "GRELM98.PDR", "WINDOWS/SYSTEM/IOSUBSYS", failures);
    set_up_driver_file(action, *root, "GRELM98.INF", "WINDOWS/INF", failures);
    // The ASPI module is the played system's, not the driver's: removing the driver leaves it.
    const std::error_code error = action == InstallAction::Install
                                      ? platform::place_win9x_system_files(*root)
                                      : std::error_code();
    if (error) {
      failures.push_back("cannot put the ASPI module " + std::string(platform::kAspiModuleName) +
                         " in " + (*root / platform::kWin9xSystemFolder).string() + ": " +
                         error.message());
    }
  }
  const std::filesystem::path registry_file = platform::shipped_file("GRELM98.REG");
  if (!platform::shell_import_registry_file(registry_file)) {
    failures.push_back("cannot import " + registry_file.string() +
                       ": regedit is missing from the program folder or failed");
  }
}

}  // namespace grelm::drives
