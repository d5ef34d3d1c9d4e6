// Packed minute-second-frame addresses and the conversion of a raw table of contents (a READ TOC
// format 0 response with LBA addresses, as drives return it and image headers keep it) into the
// TocRecord that the rest of the system hands around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "grelmcore/grelmcore.h"

namespace grelm::cd {

// Frames before LBA 0 on a disc.
inline constexpr std::uint32_t kLeadInFrames = 150;
inline constexpr std::uint32_t kFramesPerSecond = 75;
inline constexpr std::size_t kMaxTocEntries = 100;
// Descriptors start after the 2-byte length and the first and last track numbers.
inline constexpr std::size_t kRawTocHeaderSize = 4;
inline constexpr std::size_t kRawTocDescriptorSize = 8;

std::uint32_t lba_to_msf(std::uint32_t lba);
std::uint32_t msf_to_lba(std::uint32_t msf);

// The address of the descriptor whose index is the last track number: the lead-out, the number
// of sectors on the disc. Nothing when that descriptor lies outside `raw`.
std::optional<std::uint32_t> lead_out_of_raw(std::span<const std::uint8_t> raw);

// Fills `record` from `raw`: first and last always, then entries 0 to last - 1. Fails for a last
// track of 100 or more, or a raw table too short for the descriptors it announces; entries are
// then left as they were.
bool toc_from_raw(std::span<const std::uint8_t> raw, TocRecord& record);

}  // namespace grelm::cd
