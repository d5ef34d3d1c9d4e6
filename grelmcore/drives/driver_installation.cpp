// gm_install, gm_uninstall and gm_set_up_driver: the driver of the library's platform, put in place
// or removed.
#include "grelmcore/drives/installation.h"
#include "grelmcore/drives/library_platform.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/grelmcore_tools.h"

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
int32_t gm_install(void) { return gm_set_up_driver(0, nullptr, nullptr); }

int32_t gm_uninstall(void) { return gm_set_up_driver(1, nullptr, nullptr); }

int32_t gm_set_up_driver(int32_t remove, GmFailureProc on_failure, void* context) {
  const auto action =
      remove != 0 ? grelm::drives::InstallAction::Remove : grelm::drives::InstallAction::Install;
  const grelm::drives::InstallFailures failures = grelm::drives::set_up_driver(action);
  if (on_failure != nullptr) {
    for (const std::string& failure : failures) on_failure(failure.c_str(), context);
  }
  return failures.empty() ? 1 : 0;
}
