// The platform (Windows 9x or NT) that the library decided on when it was loaded; it stays the
// same for the library's life, whatever the settings say later.
#pragma once

#include "platform/platform_identity.h"

namespace grelm::drives {

platform::PlatformId library_platform();

}  // namespace grelm::drives
