// Reads REGEDIT4 text (hive files and .reg files to import) into the changes it describes.
//
// Parsing is a pure function of the text: it touches no hive and never throws for bad input;
// a malformed line yields an error naming the line. What the text means:
//   [HKEY_ROOT\Key\Sub]      create the key and its parents; values that follow go to it
//   [-HKEY_ROOT\Key\Sub]     delete the key with all its subkeys
//   "Name"="text"            REG_SZ holding the text plus a terminating zero byte
//   @="text"                 the same for the key's default value (the empty name)
//   "Name"=dword:0000000a    REG_DWORD
//   "Name"=hex:01,02         REG_BINARY; hex(N): gives type N (hexadecimal) to the same bytes,
//                            and a trailing backslash continues the bytes on the next line
//   "Name"=-                 delete the value
//   ; comment
// Inside quotes, \\ and \" stand for a backslash and a quote.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_tree.h"

namespace grelm::platform {

struct RegeditOperation {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };

  Kind kind = Kind::CreateKey;
  std::string root;              // the hive's name as written, e.g. "HKEY_LOCAL_MACHINE"
  std::vector<std::string> key;  // key names below the root
  std::string value_name;        // SetValue and DeleteValue
  RegistryValue value;           // SetValue
  std::size_t line = 0;          // 1-based, for messages about the operation
};

struct RegeditError {
  std::size_t line = 0;  // 1-based
  std::string message;
};

struct RegeditParseResult {
  std::vector<RegeditOperation> operations;  // empty when there is an error
  std::optional<RegeditError> error;
};

RegeditParseResult parse_regedit(std::string_view text);

// Applies an operation to the tree of the hive its root names; choosing that hive is the
// caller's business. Deleting what does not exist, or a root key, changes nothing.
void apply_regedit_operation(RegistryNode& hive_root, const RegeditOperation& operation);

}  // namespace grelm::platform
