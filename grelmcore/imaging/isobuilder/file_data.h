// The file data area: each file from its own sector, in pieces of 32,768 bytes, the last piece
// its remainder rounded up to whole sectors and padded with zeros. A file must still hold the
// bytes the scan found: one that cannot be opened or read, or that shrank since, fails the build
// (one that grew gives its length at scan time).
#pragma once

#include <string>

#include "grelmcore/imaging/isobuilder/iso_output.h"
#include "grelmcore/imaging/isobuilder/layout.h"

namespace grelm::iso {

// False as soon as the write function answers false, or a file's bytes cannot all be read; for
// the latter `unreadable` names the file and says why, for the former it stays empty. `readers`
// threads read the files ahead of the calls (0: the caller's thread reads); the calls are the
// same for any number.
bool write_file_data(const Layout& layout, const WriteFunction& write, std::string& unreadable,
                     unsigned readers = 0);

}  // namespace grelm::iso
