// Joliet names: the name on disk as UCS-2, at most 64 characters, and the Joliet order of a
// directory. Names on disk are UTF-8 as a rule; a name that is not valid UTF-8, or holds a
// character outside UCS-2, is taken byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

inline constexpr std::size_t kMaxJolietName = 64;

std::u16string to_ucs2(std::string_view text);

// UCS-2 text as UTF-8, for showing a Joliet name.
std::string utf8_of_ucs2(std::u16string_view text);

// The bytes of UCS-2 text in big-endian order, as Joliet stores names and texts.
std::vector<std::uint8_t> ucs2_big_endian(std::u16string_view text);

// The Joliet name of a name on disk: its UCS-2 form, cut to 64 characters.
std::u16string joliet_name(std::string_view name);

// The name with its last characters replaced by "~N" so that it stays within 64 characters.
std::u16string numbered_joliet_name(std::u16string_view name, unsigned number);

// "." first, then "..", then the UCS-2 names code unit by code unit, a prefix first.
bool precedes_in_joliet_order(const IsoEntry* a, const IsoEntry* b);

}  // namespace grelm::iso
