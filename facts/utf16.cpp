// One decoder and one encoder each way; the lenient UTF-16 reading differs from the strict one
// only in what it does with an unpaired surrogate.
#include "facts/utf16.h"

#include <cstddef>
#include <utility>

#include "facts/byte_order.h"

namespace grelm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstAstral = 0x10000;

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The bytes a sequence takes after its lead byte; nothing for a byte that cannot lead.
std::optional<std::size_t> continuation_count(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return std::nullopt;  // a continuation byte, an overlong two-byte lead, or past U+10FFFF
}

// The code point at the start of `text` and the bytes it takes; nothing when it is malformed.
std::optional<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::optional<std::size_t> follow = continuation_count(lead);
  if (!follow || *follow >= text.size()) return std::nullopt;
  if (*follow == 0) return std::pair{char32_t{lead}, std::size_t{1}};
  char32_t value = lead & (0x3F >> *follow);
  for (std::size_t i = 1; i <= *follow; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstAstral};
  if (value < kSmallest[*follow] || value > kLastCodePoint || is_utf16_surrogate(value)) {
    return std::nullopt;
  }
  return std::pair{value, *follow + 1};
}

void append_utf8(std::string& out, char32_t c) {
  const auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < kFirstAstral) {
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

// Appends `units` as UTF-8; an unpaired surrogate ends it with false, or becomes U+FFFD.
bool append_utf8_of_utf16(std::string& out, std::u16string_view units, bool replace_unpaired) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (is_high_surrogate(c) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      c = kFirstAstral + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (is_utf16_surrogate(c)) {
      if (!replace_unpaired) return false;
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return true;
}

}  // namespace

std::optional<std::u16string> utf16_from_utf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  while (!text.empty()) {
    const auto decoded = decode_utf8(text);
    if (!decoded) return std::nullopt;
    const auto [c, length] = *decoded;
    text.remove_prefix(length);
    if (c < kFirstAstral) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - kFirstAstral) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - kFirstAstral) & 0x3FF)));
    }
  }
  return units;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view units) {
  std::string out;
  if (!append_utf8_of_utf16(out, units, false)) return std::nullopt;
  return out;
}

std::string utf8_from_utf16_replacing(std::u16string_view units) {
  std::string out;
  append_utf8_of_utf16(out, units, true);
  return out;
}

std::u16string utf16_units(std::span<const std::uint8_t> bytes, Utf16Order order) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint8_t* at = bytes.data() + 2 * i;
    units[i] = order == Utf16Order::LittleEndian ? load_le16(at) : load_be16(at);
  }
  return units;
}

std::vector<std::uint8_t> utf16_bytes(std::u16string_view units, Utf16Order order) {
  std::vector<std::uint8_t> bytes(2 * units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint8_t* at = bytes.data() + 2 * i;
    if (order == Utf16Order::LittleEndian) {
      store_le16(at, units[i]);
    } else {
      store_be16(at, units[i]);
    }
  }
  return bytes;
}

}  // namespace grelm
