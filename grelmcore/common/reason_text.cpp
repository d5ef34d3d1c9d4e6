// Copying texts into the caller's buffers of the C interface.
#include "grelmcore/common/reason_text.h"

#include <algorithm>
#include <cstring>

namespace grelm {

void copy_text(std::string_view text, char* out, std::uint32_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  // Back off over continuation bytes so that a cut leaves whole characters.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace grelm
