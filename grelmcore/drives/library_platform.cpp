// The platform flag: the library's one piece of process-wide state, decided while it loads.
#include "grelmcore/drives/library_platform.h"

namespace grelm::drives {

platform::PlatformId library_platform() {
  // Decided on first use, which a load-time object below makes happen while the library loads,
  // whichever load-time object of the library asks first.
  static const platform::PlatformId decided = platform::detect_platform_id();
  return decided;
}

namespace {

[[maybe_unused]] const platform::PlatformId kDecidedAtLoad = library_platform();

}  // namespace
}  // namespace grelm::drives
