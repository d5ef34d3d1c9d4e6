// What the test fixtures check at their end: the named objects of the current system root
// (the one GRELM_SYSROOT names) still in /dev/shm, which go with their last user.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/named_objects.h"

namespace grelm::platform::testing {

// Their names in /dev/shm.
inline std::vector<std::string> named_objects_left() {
  const std::string prefix = shared_object_name("").substr(1);
  std::vector<std::string> left;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) left.push_back(std::move(name));
  }
  return left;
}

}  // namespace grelm::platform::testing
