// The TocRecord that the exported interface hands around, filled from a raw table of contents (a
// READ TOC format 0 response with LBA addresses, as drives return it and image headers keep it)
// through its one track list.
#pragma once

#include <cstdint>
#include <span>

#include "grelmcore/grelmcore.h"

namespace grelm::cd {

// Fills `record` from `raw`: first and last always, then one entry for each track of the raw
// table's track list, with last set to their count. Fails for a table the track list refuses;
// entries are then left as they were.
bool toc_from_raw(std::span<const std::uint8_t> raw, TocRecord& record);

}  // namespace grelm::cd
