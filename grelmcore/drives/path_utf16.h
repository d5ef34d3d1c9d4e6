// Paths as the NT driver takes them: UTF-16 code units converted from the caller's path,
// which on this platform is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace grelm::drives {

// Each malformed UTF-8 sequence becomes U+FFFD, so no byte of the path is silently dropped.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace grelm::drives
