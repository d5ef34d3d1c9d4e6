// Rock Ridge: the POSIX names, modes, link counts, times and symbolic links that a record's
// system use entries add, and the relocation entries that put directories deeper than the
// primary tree allows back where they belong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ios/cdfs/byte_reader.h"
#include "ios/cdfs/iso_time.h"

namespace grelm::cdfs {

// Longer link targets than a Linux path can hold are not taken.
inline constexpr std::size_t kMaxLinkTargetBytes = 4095;

struct RockRidge {
  std::optional<std::string> name;
  std::optional<std::uint32_t> mode;
  std::optional<std::uint32_t> links;
  std::optional<Timestamp> modified;
  std::optional<Timestamp> accessed;
  std::optional<Timestamp> changed;
  std::optional<std::string> link_target;
  std::optional<std::uint32_t> child_link;  // the block where the relocated directory lies
  bool relocated = false;                   // the record is the relocated directory itself
};

// Collects what the entries of `area` and its continuation areas say. Entries that do not fit
// their length are left out.
ReadStatus read_rock_ridge(std::span<const std::uint8_t> area, const ByteReader& reader,
                           std::uint32_t block_size, RockRidge& out);

// True when the root directory's "." area announces Rock Ridge, by an extension reference or by
// carrying Rock Ridge entries itself.
ReadStatus detect_rock_ridge(std::span<const std::uint8_t> root_self_area, const ByteReader& reader,
                             std::uint32_t block_size, bool& present);

}  // namespace grelm::cdfs
