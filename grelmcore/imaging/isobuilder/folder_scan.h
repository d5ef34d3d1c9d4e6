// The walk over the source on disk: every file and directory becomes an entry with its ISO 9660
// name, its date and its Rock Ridge entries; directories nested deeper than 7 levels move into
// "rr_moved" and leave a placeholder where they were found.
//
// Links are followed, or with the build's keep_links option kept as links. A directory already
// being scanned on the current path (a link cycle), like one that cannot be listed, becomes an
// empty file. Dangling links, FIFOs and sockets are left out; a file that cannot be opened for
// reading fails the scan, naming it.
#pragma once

#include <string>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

// How the source's listing is taken: a drive root lists no "." and "..", so they are made up.
enum class SourceRoot { Folder, DriveRoot };

// Scans a folder or a single file into the empty tree; false (with the tree's reason) when the
// source cannot be read, its folder cannot be listed or the scan fails.
bool scan_source(IsoTree& tree, const std::string& source);
bool scan_source(IsoTree& tree, const std::string& source, SourceRoot root);

// Lists the folder at `path` into `node`, with the listing's "." and ".." unless it is a drive
// root; false when it cannot be listed or the build failed.
bool scan_directory(IsoTree& tree, IsoDirectory& node, const std::string& path, SourceRoot root);

// Adds one entry to `node`; false when it was left out or the build failed.
bool insert_entry(IsoTree& tree, IsoDirectory& node, const std::string& whole_path,
                  const std::string& name);

// Adds "." and ".." when the listing gave none: copies of the node's own entry with the made-up
// Rock Ridge attributes and the build's time.
void add_missing_dots(IsoTree& tree, IsoDirectory& node);

}  // namespace grelm::iso
