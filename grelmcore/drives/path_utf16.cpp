// A strict UTF-8 decoder: overlong forms, surrogates and values past U+10FFFF are malformed.
#include "grelmcore/drives/path_utf16.h"

#include <cstddef>
#include <cstdint>

namespace grelm::drives {
namespace {

// Converts UTF-8 to UTF-16 by decoding one code point at a time from the front of a shrinking
// view. Each decode takes at least one byte, so the loop ends on malformed input too.
constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken; at least 1
};

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Decoded decode_one(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = sequence_length(lead);
  if (length == 0 || length > text.size()) {
    return {kReplacement, 1};
  }
  if (length == 1) {
    return {lead, 1};
  }
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, and the value grows 0x2, 0x82,
  // 0x20AC.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto continuation = static_cast<unsigned char>(text[i]);
    if ((continuation & 0xC0) != 0x80) {
      // The offending byte is not taken, since it may start a character: E2 41 gives U+FFFD, then
      // "A".
      return {kReplacement, i};
    }
    value = (value << 6) | (continuation & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < kSmallest[length] || value > 0x10FFFF || surrogate) {
    return {kReplacement, length};
  }
  return {value, length};
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string units;
  while (!text.empty()) {
    const Decoded decoded = decode_one(text);
    text.remove_prefix(decoded.length);
    if (decoded.code_point < 0x10000) {
      units.push_back(static_cast<char16_t>(decoded.code_point));
    } else {
      // U+1F600 leaves offset 0xF600, giving the pair D83D DE00.
      const char32_t offset = decoded.code_point - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return units;
}

}  // namespace grelm::drives
