// A mounted CD file system: ISO 9660 with Rock Ridge or Joliet names, read through a sector
// source. Directories are parsed when first listed or looked into and kept for the life of the
// mount; every member function may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ios/cdfs/attributes.h"
#include "ios/cdfs/byte_reader.h"
#include "ios/cdfs/directory_parser.h"
#include "ios/cdfs/sector_source.h"

namespace grelm::cdfs {

enum class MountStatus { kMounted, kNotCdFileSystem, kIoError };

enum class Status { kOk, kNotFound, kNotDirectory, kIsDirectory, kNotSymlink, kIoError };

// A directory's entries in recorded order; shared, so a listing outlives later calls.
using Listing = std::shared_ptr<const std::vector<Entry>>;

class CdVolume;

struct MountResult {
  MountStatus status = MountStatus::kNotCdFileSystem;
  std::unique_ptr<CdVolume> volume;  // set when mounted
};

class CdVolume {
 public:
  // Reads the descriptors and the root directory. The source must outlive the volume.
  static MountResult mount(SectorSource& source);

  CdVolume(const CdVolume&) = delete;
  CdVolume& operator=(const CdVolume&) = delete;

  NameSource names() const { return format_.names; }
  // The volume identifier, from the Joliet descriptor when Joliet names are shown.
  const std::string& label() const { return label_; }

  // Any node a lookup or listing has returned, and the root.
  Status attributes(NodeId node, Attributes& out) const;
  // The directory a directory is listed in; the root's is the root.
  Status parent(NodeId directory, NodeId& out) const;
  Status lookup(NodeId directory, std::string_view name, Attributes& out) const;
  // Names separated by '/', without "." or ".."; empty ones are ignored, so "" and "/" are the
  // root.
  Status lookup_path(std::string_view path, Attributes& out) const;
  Status list(NodeId directory, Listing& out) const;
  // Copies up to out.size() bytes of a file from `offset` on; `done` is short only at the end of
  // the file. A link has no bytes to read.
  Status read(NodeId file, std::uint64_t offset, std::span<std::uint8_t> out,
              std::size_t& done) const;
  Status read_link(NodeId link, std::string& out) const;

 private:
  struct Node {
    ParsedNode parsed;
    NodeId parent = kRootNode;
  };
  struct Directory {
    std::vector<Entry> entries;
    std::unordered_map<std::string_view, std::size_t> by_name;  // views into entries
  };

  CdVolume(SectorSource& source, std::uint64_t volume_bytes, const TreeFormat& format);

  std::shared_ptr<const Node> node(NodeId id) const;
  Status directory(NodeId id, std::shared_ptr<const Directory>& out) const;
  std::shared_ptr<const Directory> adopt(NodeId id, std::vector<ParsedNode>& children) const;

  ByteReader reader_;
  TreeFormat format_;
  DirectoryParser parser_;
  std::string label_;

  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<NodeId, std::shared_ptr<const Node>> nodes_;
  mutable std::unordered_map<NodeId, std::shared_ptr<const Directory>> directories_;
  // Where the records of every directory in the tree begin; each is shown in one place only,
  // which is what keeps relocation links from making cycles.
  mutable std::unordered_set<std::uint64_t> placed_;
};

}  // namespace grelm::cdfs
