// The host's messages to its operator, one line each on standard error.
#pragma once

#include <cstdio>
#include <string>

namespace grelm::ios {

inline void host_log(const std::string& message) {
  std::fprintf(stderr, "grelm-ios: %s\n", message.c_str());
}

}  // namespace grelm::ios
