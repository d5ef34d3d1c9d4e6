// Translation of recorded identifiers into names.
#include "ios/cdfs/file_names.h"

#include <algorithm>

#include "facts/byte_order.h"

namespace grelm::cdfs {
namespace {

// Drops a trailing ";" with the digits after it.
void strip_version(std::string& name) {
  const std::size_t separator = name.rfind(';');
  if (separator == std::string::npos) return;
  if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(separator) + 1, name.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    name.resize(separator);
  }
}

void append_utf8(std::string& out, char32_t c) {
  const auto byte = [&](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string iso_name(std::span<const std::uint8_t> identifier, bool is_directory) {
  std::string name(identifier.begin(), identifier.end());
  if (!is_directory) {
    strip_version(name);
    if (name.size() > 1 && name.back() == '.') name.pop_back();
  }
  return name;
}

std::string utf8_from_ucs2(std::span<const std::uint8_t> text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  const std::size_t units = text.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t unit = load_be16(text.data() + 2 * k);
    if (is_high_surrogate(unit) && k + 1 < units) {
      const char32_t low = load_be16(text.data() + 2 * (k + 1));
      if (is_low_surrogate(low)) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? kReplacement : unit);
  }
  return out;
}

std::string joliet_name(std::span<const std::uint8_t> identifier, bool is_directory) {
  std::string name = utf8_from_ucs2(identifier);
  if (!is_directory) strip_version(name);
  return name;
}

std::string volume_label(std::span<const std::uint8_t> identifier, bool joliet) {
  std::string label =
      joliet ? utf8_from_ucs2(identifier) : std::string(identifier.begin(), identifier.end());
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  return label;
}

bool is_usable_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace grelm::cdfs
