// UTF-8 to UCS-2 for Joliet names and texts.
#include "grelmcore/imaging/isobuilder/joliet_names.h"

#include <algorithm>
#include <optional>

#include "facts/utf16.h"

namespace grelm::iso {

std::u16string to_ucs2(std::string_view text) {
  // A character beyond UCS-2 takes a surrogate pair in UTF-16, which UCS-2 has no room for.
  std::optional<std::u16string> units = utf16_from_utf8(text);
  if (units && std::none_of(units->begin(), units->end(), is_utf16_surrogate)) return std::move(*units);
  std::u16string bytes;
  // The whole name falls back, not just the character at fault, and each byte becomes one unit.
  // The cast keeps byte 0xE9 at 0x00E9 where char is signed, instead of 0xFFE9.
  for (const char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

std::string utf8_of_ucs2(std::u16string_view text) { return utf8_from_utf16_replacing(text); }

std::vector<std::uint8_t> ucs2_big_endian(std::u16string_view text) {
  return utf16_bytes(text, Utf16Order::BigEndian);
}

std::u16string joliet_name(std::string_view name) {
  std::u16string converted = to_ucs2(name);
  // to_ucs2 leaves no surrogates, so this cut cannot split a pair.
  if (converted.size() > kMaxJolietName) converted.resize(kMaxJolietName);
  return converted;
}

std::u16string numbered_joliet_name(std::u16string_view name, unsigned number) {
  std::u16string ending = u"~";
  for (const char c : std::to_string(number)) ending.push_back(static_cast<char16_t>(c));
  // The ending takes its room from the name: "~12" leaves 61 units, and a name no longer than that
  // is kept whole.
  std::u16string numbered(name.substr(0, std::min(name.size(), kMaxJolietName - ending.size())));
  return numbered + ending;
}

bool precedes_in_joliet_order(const IsoEntry* a, const IsoEntry* b) {
  // Two "." or two ".." entries answer false here, as a strict order needs; only named entries go
  // on to compare names.
  if (a->role != b->role || a->role != EntryRole::Named) return a->role < b->role;
  return a->joliet_name < b->joliet_name;
}

}  // namespace grelm::iso
