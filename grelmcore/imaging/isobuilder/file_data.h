// The file data area: each file from its own sector, in pieces of 32,768 bytes, the last piece
// its remainder rounded up to whole sectors and padded with zeros. A file that vanished or shrank
// since the scan gives zeros for what is missing; one that grew gives its length at scan time.
#pragma once

#include "grelmcore/imaging/isobuilder/iso_output.h"
#include "grelmcore/imaging/isobuilder/layout.h"

namespace grelm::iso {

inline constexpr std::size_t kFilePieceSize = 32768;

// False as soon as the write function answers false.
bool write_file_data(const Layout& layout, const WriteFunction& write);

}  // namespace grelm::iso
