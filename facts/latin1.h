// ISO 8859-1 text and UTF-8: every ISO 8859-1 character is the Unicode character of the same
// number, so each byte is the UTF-16 code unit of that number and the one UTF-8 conversion does
// the rest.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "facts/utf16.h"

namespace grelm {

// The UTF-8 form of ISO 8859-1 text.
inline std::string utf8_of_latin1(std::string_view text) {
  std::u16string units(text.size(), u'\0');
  std::transform(text.begin(), text.end(), units.begin(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  // No unit of ISO 8859-1 is a surrogate.
  return utf8_from_utf16_replacing(units);
}

// The ISO 8859-1 form of UTF-8 text; nothing when the text is not UTF-8 or holds a character
// past U+00FF, which ISO 8859-1 cannot write.
inline std::optional<std::string> latin1_of_utf8(std::string_view text) {
  const std::optional<std::u16string> units = utf16_from_utf8(text);
  if (!units || std::any_of(units->begin(), units->end(), [](char16_t u) { return u > 0xFF; })) {
    return std::nullopt;
  }
  std::string latin1(units->size(), '\0');
  std::transform(units->begin(), units->end(), latin1.begin(),
                 [](char16_t u) { return static_cast<char>(u); });
  return latin1;
}

}  // namespace grelm
