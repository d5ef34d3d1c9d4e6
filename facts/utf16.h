// UTF-8 and UTF-16, both ways, and UTF-16 as bytes of either order. The conversions are strict:
// malformed UTF-8 (a stray or missing continuation byte, an overlong form, a cut sequence, a
// value past U+10FFFF or one that encodes a surrogate) and unpaired surrogates in UTF-16 are
// refused, never passed on, and each caller decides what a refusal means for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grelm {

// Half of a pair that stands for a character past U+FFFF, or a code point reserved for them.
inline bool is_utf16_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Nothing when `text` is not well-formed UTF-8. Characters past U+FFFF become surrogate pairs.
std::optional<std::u16string> utf16_from_utf8(std::string_view text);

// Nothing when `units` hold an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view units);

// For showing text of outside origin: each unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16_replacing(std::u16string_view units);

enum class Utf16Order { LittleEndian, BigEndian };

// The code units stored in `bytes`; an odd last byte is no unit.
std::u16string utf16_units(std::span<const std::uint8_t> bytes, Utf16Order order);

// The bytes of `units`, two per unit.
std::vector<std::uint8_t> utf16_bytes(std::u16string_view units, Utf16Order order);

}  // namespace grelm
