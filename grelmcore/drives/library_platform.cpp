// The platform flag: the library's one piece of process-wide state, set while it loads.
#include "grelmcore/drives/library_platform.h"

namespace grelm::drives {
namespace {

const platform::PlatformId kPlatformDecidedAtLoad = platform::detect_platform_id();

}  // namespace

platform::PlatformId library_platform() { return kPlatformDecidedAtLoad; }

}  // namespace grelm::drives
