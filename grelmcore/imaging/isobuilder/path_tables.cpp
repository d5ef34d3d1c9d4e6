// Path table records.
#include "grelmcore/imaging/isobuilder/path_tables.h"

#include "facts/byte_order.h"
#include "grelmcore/imaging/isobuilder/joliet_names.h"

namespace grelm::iso {
// Writes one record per directory in the order the layout numbered them, so that a record's
// position is the number by which its children name their parent. The kind selects both the tree,
// with its names, extents and numbers, and the byte order.
std::vector<std::uint8_t> path_table(const Layout& layout, TableKind kind) {
  const bool joliet = kind == TableKind::JolietLittle || kind == TableKind::JolietBig;
  const bool little = kind == TableKind::IsoLittle || kind == TableKind::JolietLittle;
  const auto& order = joliet ? layout.joliet_path_table : layout.path_table;
  const std::uint32_t sectors =
      joliet ? layout.joliet_path_table_sectors : layout.path_table_sectors;
  std::vector<std::uint8_t> table(std::size_t{sectors} * kSectorSize, 0);

  std::size_t at = 0;
  for (const IsoDirectory* d : order) {
    std::vector<std::uint8_t> identifier;
    if (d->is_root()) {
      identifier = {0};
    } else if (joliet) {
      identifier = ucs2_big_endian(d->shown_self()->joliet_name);
    } else {
      identifier.assign(d->self->identifier.begin(), d->self->identifier.end());
    }
    const std::uint32_t extent = joliet ? d->joliet_extent : d->extent;
    // This is read for the root as well, so its parent in either tree must not be null.
    const std::uint16_t parent =
        joliet ? d->shown_parent()->joliet_path_index : d->parent->path_index;
    std::uint8_t* record = table.data() + at;
    record[0] = static_cast<std::uint8_t>(identifier.size());
    record[1] = 0;
    if (little) {
      store_le32(record + 2, extent);
      store_le16(record + 6, parent);
    } else {
      store_be32(record + 2, extent);
      store_be16(record + 6, parent);
    }
    std::copy(identifier.begin(), identifier.end(), record + 8);
    // An odd identifier is followed by a pad byte, already zero, that the length byte leaves out:
    // 5 identifier bytes take 8 + 5 + 1 = 14.
    at += 8 + identifier.size() + identifier.size() % 2;
  }
  return table;
}

}  // namespace grelm::iso
