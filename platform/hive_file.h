// One hive's REGEDIT4 file on disk, always read and replaced whole.
//
// Readers take no lock: writers replace the file by rename, so a reader sees the old hive or
// the new one, never a mix. Writers hold an exclusive flock on "<hive file>.lock" beside it
// while they re-read the file, apply their change and rename a fsynced temporary file
// ("<hive file>.tmp") over it, so writers in different processes never lose each other's changes.
#ifndef PLATFORM_HIVE_FILE_H
#define PLATFORM_HIVE_FILE_H

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/registry_tree.h"

namespace grelm::platform {

class HiveFile {
 public:
  // root_name is the hive's name, e.g. "HKEY_LOCAL_MACHINE"; every key in the file must be
  // under it.
  HiveFile(std::filesystem::path path, std::string root_name);

  const std::filesystem::path& path() const { return path_; }

  // The stored hive; an empty one when the file does not exist or is empty. Nothing when it cannot
  // be read or is not a valid hive, which a caller must not overwrite.
  std::optional<RegistryNode> load() const;

  // Runs change on the current hive and stores the result when change returns true. The hive's
  // folder must exist. False when change returns false or the hive cannot be read or stored.
  bool update(const std::function<bool(RegistryNode&)>& change) const;

 private:
  std::filesystem::path path_;
  std::string root_name_;
};

}  // namespace grelm::platform

#endif  // PLATFORM_HIVE_FILE_H
