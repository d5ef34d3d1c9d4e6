// Names as a Linux directory shows them, from the identifiers the disc records: plain ISO 9660
// identifiers and Joliet's UCS-2 ones. Rock Ridge names need no translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace grelm::cdfs {

// The longest name a Linux directory entry holds.
inline constexpr std::size_t kMaxNameBytes = 255;

// A plain identifier as stored, without a file's ";1" version and the '.' of an empty extension.
std::string iso_name(std::span<const std::uint8_t> identifier, bool is_directory);

// Big-endian UTF-16 as UTF-8; unpaired surrogates become U+FFFD, an odd last byte is dropped.
std::string utf8_from_ucs2(std::span<const std::uint8_t> text);

// A Joliet identifier in UTF-8, without a file's version.
std::string joliet_name(std::span<const std::uint8_t> identifier, bool is_directory);

// A descriptor's volume identifier without its padding, UCS-2 for Joliet.
std::string volume_label(std::span<const std::uint8_t> identifier, bool joliet);

// A name a Linux directory can hold: 1 to 255 bytes, no '/' or NUL, neither "." nor "..".
bool is_usable_name(std::string_view name);

}  // namespace grelm::cdfs
