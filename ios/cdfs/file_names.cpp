// Translation of recorded identifiers into names.
#include "ios/cdfs/file_names.h"

#include <algorithm>

#include "facts/utf16.h"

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
  return utf8_from_utf16_replacing(utf16_units(text, Utf16Order::BigEndian));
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
