// ISO 8859-1 text and UTF-8: every ISO 8859-1 character is the Unicode character of the same
// number, so the conversion either way needs no table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace grelm {

// The UTF-8 form of ISO 8859-1 text.
inline std::string utf8_of_latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

// The ISO 8859-1 form of UTF-8 text; nothing when the text is not UTF-8 or holds a character
// past U+00FF, which ISO 8859-1 cannot write.
inline std::optional<std::string> latin1_of_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(text[at]);
      continue;
    }
    // U+0080 to U+00FF are the two-byte forms led by 0xC2 and 0xC3.
    if ((byte != 0xC2 && byte != 0xC3) || at + 1 == text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[++at]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    out.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
  }
  return out;
}

}  // namespace grelm
