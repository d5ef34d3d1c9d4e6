// What the scan asks of the disk: an entry's attributes (links followed or kept), whether a file
// opens for reading, folder listings, and whether a source is the root of a mounted file system.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

enum class Links : std::uint8_t { Follow, Keep };

// Nothing when the entry, or with links followed the target of its link, cannot be read.
std::optional<DiskAttributes> read_attributes(const std::string& path, Links links = Links::Follow);

// Why the file cannot be opened for reading, in words; nothing when it can.
std::optional<std::string> why_unreadable(const std::string& path);

// A source written with a trailing '/' that is the root of a mounted file system: the
// counterpart of a drive root, whose listing has no "." and "..".
bool is_drive_root(const std::string& path);
// "E:\" or "E:\dir": a path on a drive letter, found through the drive-letter table.
bool is_drive_path(const std::string& path);

// The names of one folder in the system's order.
class FolderListing {
 public:
  // Nothing when the folder cannot be listed.
  static std::optional<FolderListing> open(const std::string& path);
  ~FolderListing();
  FolderListing(FolderListing&& other) noexcept;
  FolderListing& operator=(FolderListing&&) = delete;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // The next name, or null at the end.
  const char* next();

 private:
  explicit FolderListing(DIR* dir) : dir_(dir) {}
  DIR* dir_;
};

}  // namespace grelm::iso
