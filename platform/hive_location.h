// The hive files of the current system root, for changes that need more than one key handle:
// several values or keys in one locked update, or a whole tree read at once.
#pragma once

#include <optional>

#include "platform/hive_file.h"
#include "platform/registry.h"

namespace grelm::platform {

// Nothing when there is no system root.
std::optional<HiveFile> current_hive_file(Hive hive);

// The same, with the system root's folders made first, so that the hive can be written.
std::optional<HiveFile> writable_hive_file(Hive hive);

}  // namespace grelm::platform
