// Joliet directory records.
#include "grelmcore/imaging/isobuilder/joliet_writer.h"

#include <algorithm>

#include "grelmcore/imaging/isobuilder/directory_record.h"
#include "grelmcore/imaging/isobuilder/joliet_names.h"

namespace grelm::iso {
namespace {

// Builds the finished sectors of one Joliet directory. For each entry it first finds the record's
// place, then gathers the head's fields from the entry or from the directory it leads to, writes
// the identifier behind the head and the head itself last. Extents are only copied here, so the
// layout must have assigned them before.
RecordHead joliet_head_of(const IsoDirectory& directory, const IsoEntry& entry) {
  RecordHead head;
  head.length = entry.joliet_record_length;
  head.date = entry.date;
  head.directory = entry.is_directory;
  const IsoDirectory* named = entry.role == EntryRole::Dot      ? &directory
                              : entry.role == EntryRole::DotDot ? directory.shown_parent()
                              : names_a_directory(entry)        ? entry.directory
                                                                : nullptr;
  if (named != nullptr) {
    head.extent = named->joliet_extent;
    head.data_length = directory_data_length(named->joliet_size);
    head.directory = true;
    if (entry.relocated) head.date = named->self->date;
  } else {
    head.extent = entry.extent;
    head.data_length = entry.size;
  }
  return head;
}

}  // namespace

std::vector<std::uint8_t> joliet_directory_sectors(const IsoDirectory& directory) {
  std::vector<std::uint8_t> out(std::size_t{sectors_for(directory.joliet_size)} * kSectorSize, 0);
  std::uint32_t fill = 0;
  for (const IsoEntry* entry : directory.joliet_entries) {
    // A record may not cross a sector boundary, so this can move on to the next sector; the bytes
    // skipped stay zero from the vector's fill.
    fill = place_in_sector(fill, entry->joliet_record_length);
    std::uint8_t* record = out.data() + fill;
    RecordHead head = joliet_head_of(directory, *entry);
    if (entry->role == EntryRole::Named) {
      const std::vector<std::uint8_t> name = ucs2_big_endian(entry->joliet_name);
      head.identifier_length = static_cast<std::uint8_t>(name.size());
      std::copy(name.begin(), name.end(), record + kRecordHeadLength);
    } else {
      // "." and ".." carry a one-byte identifier, 0 or 1, and no UCS-2 name.
      head.identifier_length = 1;
      record[kRecordHeadLength] = entry->role == EntryRole::Dot ? 0 : 1;
    }
    write_record_head(record, head);
    fill += entry->joliet_record_length;
  }
  return out;
}

}  // namespace grelm::iso
