// Cutting UTF-8 text to a byte limit at a character boundary, so a cut never leaves half a
// character behind (which readers show as garbage or refuse).
#pragma once

#include <cstddef>
#include <string_view>

namespace grelm {

// The length of the longest prefix of `text` that holds at most `limit` bytes and does not end
// inside a multi-byte character.
inline std::size_t utf8_cut_length(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  // Bytes 10xxxxxx continue the character before them: the cut moves back to its first byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace grelm
