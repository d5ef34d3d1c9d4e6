// Writes a hive's key tree as REGEDIT4 text, the form hives are stored in.
//
// The output reads back through parse_regedit to the same tree, byte for byte: a REG_SZ is
// written as "text" only when its bytes are exactly that text plus one terminating zero, and in
// hex(1): form otherwise, so a string stored without its terminator keeps its length.
// Layout: "REGEDIT4", a blank line, then one section per key (the root key only when it has
// values), subkeys in case-insensitive order, each section followed by a blank line. Lines end
// in LF; hex data is wrapped with a trailing backslash to keep lines within 80 characters.
#pragma once

#include <string>

#include "platform/registry_tree.h"

namespace grelm::platform {

// The root node's name is written as the hive's name, e.g. "HKEY_LOCAL_MACHINE".
std::string write_regedit(const RegistryNode& hive_root);

}  // namespace grelm::platform
