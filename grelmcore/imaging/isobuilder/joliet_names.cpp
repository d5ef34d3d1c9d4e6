// UTF-8 to UCS-2 for Joliet names and texts.
#include "grelmcore/imaging/isobuilder/joliet_names.h"

#include <algorithm>
#include <optional>

namespace grelm::iso {
namespace {

// Strict UTF-8 within the Basic Multilingual Plane: no overlong forms, no surrogates.
std::optional<std::u16string> decode_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t follow = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      follow = 1;
      code = lead & 0x1F;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      follow = 2;
      code = lead & 0x0F;
      smallest = 0x800;
    } else {
      return std::nullopt;
    }
    if (i + follow >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= follow; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    out.push_back(static_cast<char16_t>(code));
    i += follow + 1;
  }
  return out;
}

}  // namespace

std::u16string to_ucs2(std::string_view text) {
  if (auto decoded = decode_utf8(text)) return std::move(*decoded);
  std::u16string bytes;
  for (const char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

std::string utf8_of_ucs2(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::uint8_t> ucs2_big_endian(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * text.size());
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    bytes.push_back(static_cast<std::uint8_t>(unit));
  }
  return bytes;
}

std::u16string joliet_name(std::string_view name) {
  std::u16string converted = to_ucs2(name);
  if (converted.size() > kMaxJolietName) converted.resize(kMaxJolietName);
  return converted;
}

std::u16string numbered_joliet_name(std::u16string_view name, unsigned number) {
  std::u16string ending = u"~";
  for (const char c : std::to_string(number)) ending.push_back(static_cast<char16_t>(c));
  std::u16string numbered(name.substr(0, std::min(name.size(), kMaxJolietName - ending.size())));
  return numbered + ending;
}

bool precedes_in_joliet_order(const IsoEntry* a, const IsoEntry* b) {
  if (a->role != b->role || a->role != EntryRole::Named) return a->role < b->role;
  return a->joliet_name < b->joliet_name;
}

}  // namespace grelm::iso
