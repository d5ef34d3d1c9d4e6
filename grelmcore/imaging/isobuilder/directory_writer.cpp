// Directory records and continuation areas of the ISO 9660 tree.
#include "grelmcore/imaging/isobuilder/directory_writer.h"

#include <algorithm>

#include "grelmcore/imaging/isobuilder/directory_record.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

namespace grelm::iso {
namespace {

// Builds one directory's sectors in a single buffer, the records first and the continuation area
// from the next whole sector on. The buffer is sized from the totals found when the directory was
// finished, so entry order, lengths and placement must be the same here as there, or the copies
// would leave their area. Extents must already be laid out, because records and CE entries both
// store them.
RecordHead head_of(const IsoDirectory& directory, const IsoEntry& entry) {
  RecordHead head;
  head.length = entry.record_length;
  head.date = entry.date;
  head.directory = entry.is_directory;
  head.identifier_length = static_cast<std::uint8_t>(entry.identifier.size());
  // The role is tested before the directory flag because made-up dots are directories with no
  // directory pointer of their own. A relocation placeholder is not flagged as a directory and
  // gets its own extent and size.
  const IsoDirectory* named = entry.role == EntryRole::Dot      ? &directory
                              : entry.role == EntryRole::DotDot ? directory.parent
                              : entry.is_directory              ? entry.directory
                                                                : nullptr;
  if (named != nullptr) {
    head.extent = named->extent;
    head.data_length = directory_data_length(named->size);
  } else {
    head.extent = entry.extent;
    head.data_length = entry.size;
  }
  return head;
}

}  // namespace

std::vector<std::uint8_t> directory_sectors(IsoDirectory& directory) {
  const std::uint32_t record_bytes = sectors_for(directory.size) * kSectorSize;
  std::vector<std::uint8_t> out(
      record_bytes + std::size_t{sectors_for(directory.continuation_size)} * kSectorSize, 0);
  const std::uint32_t continuation_sector = directory.extent + sectors_for(directory.size);
  std::uint32_t fill = 0;
  std::uint32_t continuation_fill = 0;
  for (auto& owned : directory.entries) {
    IsoEntry& entry = *owned;
    RockRidge& rock_ridge = entry.rock_ridge;
    // A record may not cross a sector end: 100 bytes due at 2,000 start at 2,048 instead.
    fill = place_in_sector(fill, entry.record_length);
    std::uint8_t* record = out.data() + fill;
    write_record_head(record, head_of(directory, entry));
    std::copy(entry.identifier.begin(), entry.identifier.end(), record + kRecordHeadLength);

    // Every CE is placed before any piece is copied: later CE entries travel inside the pieces.
    std::vector<std::uint32_t> places;
    for (const std::uint16_t ce : rock_ridge.continuations) {
      const std::uint32_t length = continuation_length(rock_ridge, ce);
      continuation_fill = place_in_sector(continuation_fill, length);
      places.push_back(continuation_fill);
      // A piece at 2,100 is recorded as the area's second sector, offset 52.
      set_continuation(rock_ridge, ce, continuation_sector + continuation_fill / kSectorSize,
                       continuation_fill % kSectorSize, length);
      continuation_fill += length + length % 2;
    }
    for (std::size_t k = 0; k < places.size(); ++k) {
      const std::uint16_t ce = rock_ridge.continuations[k];
      const auto* piece = rock_ridge.bytes.data() + ce + kContinuationEntryLength;
      std::copy_n(piece, continuation_length(rock_ridge, ce),
                  out.data() + record_bytes + places[k]);
    }

    // Rock Ridge starts at an even offset: a 12-byte identifier ends at 45, so the bytes start at
    // 46, while an 11-byte one ends at 44 and needs no padding.
    const std::size_t identifier_end = kRecordHeadLength + entry.identifier.size();
    const std::size_t rock_ridge_start = identifier_end + (identifier_end % 2);
    std::copy_n(rock_ridge.bytes.begin(), rock_ridge.in_record, record + rock_ridge_start);
    fill += entry.record_length;
  }
  return out;
}

}  // namespace grelm::iso
