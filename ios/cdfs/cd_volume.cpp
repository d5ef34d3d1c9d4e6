// Mounting, the directory cache and file reads.
#include "ios/cdfs/cd_volume.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>

#include "ios/cdfs/descriptors.h"
#include "ios/cdfs/file_names.h"
#include "ios/cdfs/susp.h"

namespace grelm::cdfs {
namespace {

// Freed cache space worth giving back to the system at once.
constexpr std::size_t kTrimAfterBytes = std::size_t{4} << 20;

// Logical block addresses are 32 bits wide.
constexpr std::uint64_t kMaxVolumeBytes = (std::uint64_t{1} << 32) * kSectorSize;

std::uint64_t volume_bytes_of(const SectorSource& source, const VolumeDescriptors& descriptors) {
  const std::optional<std::uint32_t> sectors = source.sector_count();
  const std::uint64_t bytes =
      sectors ? std::uint64_t{*sectors} * kSectorSize
              : std::uint64_t{descriptors.volume_blocks} * descriptors.block_size;
  return std::min(bytes, kMaxVolumeBytes);
}

MountStatus mount_status(ReadStatus status) {
  return status == ReadStatus::kIoError ? MountStatus::kIoError : MountStatus::kNotCdFileSystem;
}

// Where the records of the tree that `descriptor` roots begin, when its root record is sound.
std::optional<std::uint64_t> root_position(const TreeDescriptor& descriptor,
                                           std::uint32_t block_size) {
  const std::optional<DirectoryRecord> root = parse_directory_record(descriptor.root_record);
  if (!root || !root->is_directory()) return std::nullopt;
  return (std::uint64_t{root->extent} + root->attribute_blocks) * block_size;
}

// The format of the primary tree, with Rock Ridge when its root announces it.
ReadStatus primary_format(const ByteReader& reader, const VolumeDescriptors& descriptors,
                          TreeFormat& out) {
  const std::optional<std::uint64_t> root = root_position(descriptors.primary, out.block_size);
  if (!root) return ReadStatus::kOutOfRange;
  DirectoryHead head;
  ReadStatus status = head.read(reader, *root);
  if (status != ReadStatus::kOk) return status;
  out.names = NameSource::kIso;
  out.root_position = *root;
  const std::optional<std::uint8_t> skip = sharing_skip(head.self().system_use);
  if (!skip) return ReadStatus::kOk;
  bool rock_ridge = false;
  status = detect_rock_ridge(head.self().system_use, reader, out.block_size, rock_ridge);
  if (rock_ridge) {
    out.names = NameSource::kRockRidge;
    out.susp_skip = *skip;
  }
  return status;
}

// The Joliet tree's format, when its root can be read.
ReadStatus joliet_format(const ByteReader& reader, const TreeDescriptor& descriptor,
                         TreeFormat& out) {
  const std::optional<std::uint64_t> root = root_position(descriptor, out.block_size);
  if (!root) return ReadStatus::kOutOfRange;
  DirectoryHead head;
  const ReadStatus status = head.read(reader, *root);
  if (status == ReadStatus::kOk) {
    out.names = NameSource::kJoliet;
    out.root_position = *root;
    out.susp_skip = 0;
  }
  return status;
}

}  // namespace

MountResult CdVolume::mount(SectorSource& source, std::size_t cache_budget) {
  VolumeDescriptors descriptors;
  switch (read_descriptors(source, descriptors)) {
    case DescriptorStatus::kFound:
      break;
    case DescriptorStatus::kNotCdFileSystem:
      return {MountStatus::kNotCdFileSystem, nullptr};
    case DescriptorStatus::kIoError:
      return {MountStatus::kIoError, nullptr};
  }
  const ByteReader reader(source, volume_bytes_of(source, descriptors));
  TreeFormat format;
  format.block_size = descriptors.block_size;
  ReadStatus status = primary_format(reader, descriptors, format);
  if (status != ReadStatus::kOk) return {mount_status(status), nullptr};
  std::string label = volume_label(descriptors.primary.volume_id, false);
  if (format.names == NameSource::kIso && descriptors.joliet) {
    status = joliet_format(reader, *descriptors.joliet, format);
    if (status == ReadStatus::kIoError) return {MountStatus::kIoError, nullptr};
    if (status == ReadStatus::kOk) label = volume_label(descriptors.joliet->volume_id, true);
  }

  std::unique_ptr<CdVolume> volume(
      new CdVolume(source, reader.volume_bytes(), format, cache_budget));
  volume->label_ = std::move(label);
  auto root = std::make_shared<Node>();
  status = volume->parser_.self(format.root_position, root->parsed);
  if (status != ReadStatus::kOk) return {mount_status(status), nullptr};
  root->parsed.attributes.id = kRootNode;
  root->parent = kRootNode;
  volume->placed_.emplace(format.root_position, kRootNode);
  volume->root_ = std::move(root);
  return {MountStatus::kMounted, std::move(volume)};
}

CdVolume::CdVolume(SectorSource& source, std::uint64_t volume_bytes, const TreeFormat& format,
                   std::size_t cache_budget)
    : reader_(source, volume_bytes),
      format_(format),
      parser_(reader_, format_),
      cache_budget_(cache_budget) {}

std::size_t CdVolume::cached_bytes() const {
  const std::lock_guard lock(mutex_);
  return cached_bytes_;
}

Status CdVolume::attributes(NodeId id, Attributes& out) const {
  const std::shared_ptr<const Node> found = node(id);
  if (!found) return Status::kNotFound;
  out = found->parsed.attributes;
  return Status::kOk;
}

Status CdVolume::parent(NodeId directory, NodeId& out) const {
  const std::shared_ptr<const Node> found = node(directory);
  if (!found) return Status::kNotFound;
  if (found->parsed.attributes.type != NodeType::kDirectory) return Status::kNotDirectory;
  if (!found->parent) return Status::kNotFound;
  out = *found->parent;
  return Status::kOk;
}

Status CdVolume::lookup(NodeId directory, std::string_view name, Attributes& out) const {
  std::shared_ptr<const Directory> contents;
  const Status status = this->directory(directory, contents);
  if (status != Status::kOk) return status;
  const auto it = contents->by_name.find(name);
  if (it == contents->by_name.end()) return Status::kNotFound;
  out = contents->entries[it->second].attributes;
  return Status::kOk;
}

Status CdVolume::lookup_path(std::string_view path, Attributes& out) const {
  Status status = attributes(kRootNode, out);
  while (status == Status::kOk && !path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!component.empty()) status = lookup(out.id, component, out);
  }
  return status;
}

Status CdVolume::list(NodeId directory, Listing& out) const {
  std::shared_ptr<const Directory> contents;
  const Status status = this->directory(directory, contents);
  if (status == Status::kOk) out = Listing(contents, &contents->entries);
  return status;
}

Status CdVolume::read(NodeId file, std::uint64_t offset, std::span<std::uint8_t> out,
                      std::size_t& done) const {
  done = 0;
  const std::shared_ptr<const Node> found = node(file);
  if (!found) return Status::kNotFound;
  if (found->parsed.attributes.type == NodeType::kDirectory) return Status::kIsDirectory;
  for (const Extent& piece : found->parsed.data) {
    if (done == out.size()) break;
    if (offset >= piece.length) {
      offset -= piece.length;
      continue;
    }
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - offset, out.size() - done));
    if (reader_.read(piece.position + offset, out.subspan(done, count)) != ReadStatus::kOk) {
      return Status::kIoError;
    }
    done += count;
    offset = 0;
  }
  return Status::kOk;
}

Status CdVolume::read_link(NodeId link, std::string& out) const {
  const std::shared_ptr<const Node> found = node(link);
  if (!found) return Status::kNotFound;
  if (found->parsed.attributes.type != NodeType::kSymlink) return Status::kNotSymlink;
  out = found->parsed.link_target;
  return Status::kOk;
}

std::shared_ptr<const CdVolume::Node> CdVolume::node(NodeId id) const {
  if (id == kRootNode) return root_;
  {
    const std::lock_guard lock(mutex_);
    const auto it = nodes_.find(id);
    if (it != nodes_.end()) return it->second;
  }
  return reread(id);
}

// Only numbers this volume handed out come here, so the record they name is one it showed.
std::shared_ptr<const CdVolume::Node> CdVolume::reread(NodeId id) const {
  if (id < directory_id(0)) return nullptr;
  auto found = std::make_shared<Node>();
  const std::uint64_t position = position_of(id);
  const ReadStatus status = is_directory_id(id) ? parser_.self(position, found->parsed)
                                                : parser_.node_at(position, found->parsed);
  if (status != ReadStatus::kOk || found->parsed.attributes.id != id) return nullptr;
  return found;
}

std::shared_ptr<const CdVolume::Directory> CdVolume::cached_directory(NodeId id) const {
  const std::lock_guard lock(mutex_);
  const auto cached = directories_.find(id);
  if (cached == directories_.end()) return nullptr;
  use_order_.splice(use_order_.begin(), use_order_, cached->second->use);
  return cached->second;
}

// Parses without holding the lock, so that reads of other directories and files go on meanwhile,
// but one directory at a time: what a parse holds until its entries are cached comes on top of
// the budget, and many threads parsing at once would hold it many times over.
Status CdVolume::directory(NodeId id, std::shared_ptr<const Directory>& out) const {
  out = cached_directory(id);
  if (out) return Status::kOk;
  const std::lock_guard parsing(parsing_);
  // Parsed meanwhile by the thread this one waited for.
  out = cached_directory(id);
  if (out) return Status::kOk;
  const std::shared_ptr<const Node> found = node(id);
  if (!found) return Status::kNotFound;
  if (found->parsed.attributes.type != NodeType::kDirectory) return Status::kNotDirectory;
  // Room for as many entries as the records could hold is made before they are parsed, so that
  // the old directories and the new one are not held side by side.
  const Extent& records = found->parsed.data.front();
  {
    const std::lock_guard lock(mutex_);
    const std::uint64_t most = records.length / kSmallestRecord * cached_size(ParsedNode{});
    evict(static_cast<std::size_t>(std::min<std::uint64_t>(most, cache_budget_)));
  }
  std::vector<ParsedNode> children;
  if (parser_.children(records, cache_budget_, children) != ReadStatus::kOk) {
    return Status::kIoError;
  }
  out = adopt(id, children);
  return Status::kOk;
}

// Enters a parsed directory into the cache, unless another thread did first. Later entries of a
// name already shown, and directories already shown elsewhere, are left out.
std::shared_ptr<const CdVolume::Directory> CdVolume::adopt(
    NodeId id, std::vector<ParsedNode>& children) const {
  const std::lock_guard lock(mutex_);
  if (const auto cached = directories_.find(id); cached != directories_.end()) {
    return cached->second;
  }
  // Room is made first, so that the caches never hold more than the budget.
  std::size_t incoming = 0;
  for (const ParsedNode& child : children) incoming += cached_size(child);
  evict(incoming);
  auto contents = std::make_shared<Directory>();
  // Reserved, so that the names the index views never move.
  contents->entries.reserve(children.size());
  for (ParsedNode& child : children) {
    const bool is_directory = child.attributes.type == NodeType::kDirectory;
    if (contents->by_name.contains(child.name)) continue;
    if (is_directory) {
      const auto [place, added] = placed_.try_emplace(child.data.front().position, id);
      if (!added && place->second != id) continue;
      if (added) contents->placed.push_back(place->first);
    }
    contents->bytes += cached_size(child);
    contents->entries.push_back({child.name, child.attributes});
    contents->by_name.emplace(contents->entries.back().name, contents->entries.size() - 1);
    contents->nodes.push_back(child.attributes.id);
    auto node = std::make_shared<Node>();
    node->parsed = std::move(child);
    node->parent = id;
    nodes_[node->parsed.attributes.id] = std::move(node);
  }
  use_order_.push_front(id);
  contents->use = use_order_.begin();
  cached_bytes_ += contents->bytes;
  directories_.emplace(id, contents);
  return contents;
}

void CdVolume::evict(std::size_t room) const {
  const std::size_t before = cached_bytes_;
  while (!use_order_.empty() && cached_bytes_ + room > cache_budget_) {
    const auto found = directories_.find(use_order_.back());
    const Directory& gone = *found->second;
    for (const NodeId node : gone.nodes) {
      // A node shown by a directory still cached stays.
      const auto it = nodes_.find(node);
      if (it != nodes_.end() && it->second->parent == found->first) nodes_.erase(it);
    }
    for (const std::uint64_t position : gone.placed) placed_.erase(position);
    cached_bytes_ -= gone.bytes;
    use_order_.pop_back();
    directories_.erase(found);
  }
  // Directories are parsed on whichever thread asks, each with its own allocator arena, and an
  // arena keeps what is freed in it: without giving it back, every thread would come to hold a
  // budget's worth.
  if (before - cached_bytes_ >= kTrimAfterBytes) ::malloc_trim(0);
}

}  // namespace grelm::cdfs
