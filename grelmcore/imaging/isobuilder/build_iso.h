// The folder image builder: scans a folder (or a single file) and hands out its ISO 9660 file
// system with Rock Ridge and Joliet, sector by sector, through the caller's functions. Areas
// other than file data go out one 2,048-byte sector per call, file data in pieces of up to
// 32,768 bytes; the start function hears the total number of sectors before the first call.
#pragma once

#include <string>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_output.h"
#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

// What a build made up that the user should hear of.
struct BuildReport {
  std::vector<JolietRename> joliet_renames;
};

// True when the file system was written completely. On failure `reason` (when given) tells why
// in words for the user; nothing is written when the tree cannot be built or laid out. The
// default options give the library's folder image.
bool build_iso(const char* source, const char* volume_id, const StartFunction& start,
               const WriteFunction& write, std::string* reason = nullptr,
               const BuildOptions& options = {}, BuildReport* report = nullptr);

// The steps after the scan, for a tree scanned by the caller.
bool write_iso(IsoTree& tree, const char* volume_id, const StartFunction& start,
               const WriteFunction& write, std::string* reason = nullptr);

}  // namespace grelm::iso
