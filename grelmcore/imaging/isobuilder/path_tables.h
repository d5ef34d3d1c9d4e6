// The four path tables: type L (little-endian) and type M (big-endian) of the ISO 9660 tree and
// of the Joliet tree, one record per directory in path table order.
#pragma once

#include <cstdint>
#include <vector>

#include "grelmcore/imaging/isobuilder/layout.h"

namespace grelm::iso {

enum class TableKind { IsoLittle, IsoBig, JolietLittle, JolietBig };

// The table's sectors, zero after the last record.
std::vector<std::uint8_t> path_table(const Layout& layout, TableKind kind);

}  // namespace grelm::iso
