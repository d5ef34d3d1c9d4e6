// Reading a directory's records into the entries the host shows.
#include "ios/cdfs/directory_parser.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "ios/cdfs/file_names.h"

namespace grelm::cdfs {
namespace {

// Turns directory records into nodes holding a number, attributes, a name and the byte ranges of
// their data. children() walks a whole directory through entry_of(), self() starts from a
// directory's own "." record, and node_at() rebuilds a single file or link from its record. All
// three rely on describe(), so a node read again gets its attributes the way a listed one does. A
// node's number encodes a byte position, which is enough to find its record once the cache has
// dropped it.
constexpr std::uint32_t kPermissionBits = 07777;

// Used where no Rock Ridge mode is recorded; directories get the execute bits, without which they
// could not be entered.
std::uint32_t default_permissions(NodeType type) {
  switch (type) {
    case NodeType::kDirectory:
      return 0555;
    case NodeType::kSymlink:
      return 0777;
    case NodeType::kFile:
      break;
  }
  return 0444;
}

std::uint32_t type_bits(NodeType type) {
  switch (type) {
    case NodeType::kDirectory:
      return S_IFDIR;
    case NodeType::kSymlink:
      return S_IFLNK;
    case NodeType::kFile:
      break;
  }
  return S_IFREG;
}

// Bytes from `position` to the end of its sector. Sectors stay 2,048 bytes whatever the block
// size, so with smaller blocks a directory may begin inside one.
std::size_t sector_room(std::uint64_t position) { return kSectorSize - position % kSectorSize; }

}  // namespace

// Directories are numbered by where their records begin, other nodes by where their own record
// lies. Even and odd keep the two apart: position 40960 gives 81922 for a directory and 81923 for
// a record.
NodeId directory_id(std::uint64_t records_position) { return 2 * records_position + 2; }
NodeId record_id(std::uint64_t record_position) { return 2 * record_position + 3; }
bool is_directory_id(NodeId id) { return id % 2 == 0; }
// Holds for numbers from 2 up, the smallest that directory_id() gives; smaller ones have no
// position behind them.
std::uint64_t position_of(NodeId id) { return is_directory_id(id) ? (id - 2) / 2 : (id - 3) / 2; }

ReadStatus DirectoryHead::read(const ByteReader& reader, std::uint64_t position) {
  if (position >= reader.volume_bytes()) return ReadStatus::kOutOfRange;
  const std::size_t size = static_cast<std::size_t>(
      std::min<std::uint64_t>(sector_room(position), reader.volume_bytes() - position));
  const std::span<std::uint8_t> bytes(bytes_.data(), size);
  const ReadStatus status = reader.read(position, bytes);
  if (status != ReadStatus::kOk) return status;
  const std::optional<DirectoryRecord> self = parse_directory_record(bytes);
  // A directory begins with its own "." record, so anything else here means that `position` is not
  // the start of one.
  if (!self || !self->is_self() || !self->is_directory()) return ReadStatus::kOutOfRange;
  // The record's system use area is a view into bytes_, so it is good only while this head lives
  // and is not read again.
  self_ = *self;
  return ReadStatus::kOk;
}

std::size_t cached_size(const ParsedNode& node) {
  // The node, its entry, and the indexes by name and by number that point at them.
  constexpr std::size_t kIndexes = 3 * 48;
  // The name counts twice because the node and its entry each keep a copy. Capacities are counted,
  // not lengths, since they are what stays allocated.
  return sizeof(ParsedNode) + sizeof(Entry) + kIndexes + 2 * node.name.capacity() +
         node.link_target.capacity() + node.data.capacity() * sizeof(Extent);
}

ReadStatus DirectoryParser::children(const Extent& directory, std::size_t max_bytes,
                                     std::vector<ParsedNode>& out) const {
  out.clear();
  std::size_t cached = 0;
  // A directory placed past the end of the volume is shown empty, and the subtraction below cannot
  // wrap.
  if (directory.position >= reader_.volume_bytes()) return ReadStatus::kOk;
  const std::uint64_t length =
      std::min({directory.length, kMaxDirectoryBytes, reader_.volume_bytes() - directory.position});
  // Room for as many entries as the records or the budget can hold, made at once: grown step by
  // step, the vector would hold its old and its new copy side by side at every step.
  out.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(length / kSmallestRecord, max_bytes / cached_size(ParsedNode{}))));
  std::vector<std::uint8_t> records(static_cast<std::size_t>(length));
  const ReadStatus status = reader_.read(directory.position, records);
  if (status != ReadStatus::kOk) return status;

  // The identifier of the previous record while a multi-extent file may continue in this one.
  std::vector<std::uint8_t> continued;
  // Whether the record that began the current run became the last entry of `out`. Without it, the
  // further pieces of a file left out would be added to the unrelated entry before it.
  bool last_shown = false;
  std::size_t at = 0;
  while (at < records.size()) {
    // Records never cross a sector; a zero length byte pads to the next one.
    const std::size_t sector_end =
        std::min<std::size_t>(records.size(), at + sector_room(directory.position + at));
    // Sector ends lie on the volume's grid, not the directory's: one that begins at 4608 reaches
    // its first sector end after 1,536 bytes.
    const std::optional<DirectoryRecord> record =
        records[at] == 0 ? std::nullopt
                         : parse_directory_record(std::span(records).subspan(at, sector_end - at));
    // A record that cannot be parsed gives no length to step by, so the rest of its sector is
    // passed over like padding.
    if (!record) {
      at = sector_end;
      continue;
    }
    const std::uint64_t record_position = directory.position + at;
    at += record->length;
    // `continued` is left as it is, so a record skipped here does not break up a file's run of
    // pieces.
    if (record->is_self() || record->is_parent() || (record->flags & kFlagAssociated)) continue;

    if (!continued.empty() && std::equal(record->identifier.begin(), record->identifier.end(),
                                         continued.begin(), continued.end())) {
      if (last_shown && out.back().attributes.type == NodeType::kFile) {
        add_piece(*record, out.back());
      }
    } else {
      std::optional<ParsedNode> node;
      const ReadStatus entry_status = entry_of(*record, record_position, node);
      if (entry_status != ReadStatus::kOk) return entry_status;
      // The first entry that would exceed the budget ends the listing, which still succeeds with
      // the entries before it.
      if (node && (cached += cached_size(*node)) > max_bytes) break;
      last_shown = node.has_value();
      if (node) out.push_back(std::move(*node));
    }
    // Records of one identifier flagged as not final, not final and final, with 100, 100 and 50
    // bytes, become one file of 250. The final one clears the identifier, so a later record of the
    // same name starts a new entry.
    if ((record->flags & kFlagNotFinal) && !record->is_directory()) {
      continued.assign(record->identifier.begin(), record->identifier.end());
    } else {
      continued.clear();
    }
  }
  return ReadStatus::kOk;
}

// The node has no name, and its number comes from the extent that the "." record states, not from
// `position`. Callers that need the two to agree compare them afterwards.
ReadStatus DirectoryParser::self(std::uint64_t position, ParsedNode& out) const {
  DirectoryHead head;
  ReadStatus status = head.read(reader_, position);
  if (status != ReadStatus::kOk) return status;
  RockRidge rock_ridge;
  status = rock_ridge_of(head.self(), position, rock_ridge);
  if (status == ReadStatus::kOk) out = describe(head.self(), position, rock_ridge);
  return status;
}

ReadStatus DirectoryParser::node_at(std::uint64_t position, ParsedNode& out) const {
  // Records never cross a sector, and the pieces of a file follow its first record, at most one
  // directory's length on.
  const std::uint64_t end = std::min(
      reader_.volume_bytes(), position + std::min(kMaxDirectoryBytes, reader_.volume_bytes()));
  std::array<std::uint8_t, kSectorSize> bytes{};
  // Each call refills `bytes`, which the record returned before still views; the identifier is
  // therefore copied before the next call.
  const auto record_at = [&](std::uint64_t at) -> std::optional<DirectoryRecord> {
    if (at >= end) return std::nullopt;
    const std::span<std::uint8_t> room(bytes.data(),
                                       std::min<std::uint64_t>(sector_room(at), end - at));
    if (reader_.read(at, room) != ReadStatus::kOk || room[0] == 0) return std::nullopt;
    return parse_directory_record(room);
  };
  std::optional<DirectoryRecord> record = record_at(position);
  if (!record || record->is_directory() || record->is_self() || record->is_parent()) {
    return ReadStatus::kOutOfRange;
  }
  RockRidge rock_ridge;
  const ReadStatus status = rock_ridge_of(*record, position, rock_ridge);
  if (status != ReadStatus::kOk) return status;
  // entry_of() leaves out the first kind and shows the second as a directory numbered by its
  // position, so neither is ever listed under a record number.
  if (rock_ridge.relocated || rock_ridge.child_link) return ReadStatus::kOutOfRange;
  out = describe(*record, position, rock_ridge);
  out.name = name_of(*record, rock_ridge);
  std::vector<std::uint8_t> identifier(record->identifier.begin(), record->identifier.end());
  std::uint64_t at = position + record->length;
  while (out.attributes.type == NodeType::kFile && (record->flags & kFlagNotFinal)) {
    record = record_at(at);
    if (!record) {
      // Padding: the next record starts the next sector.
      at += sector_room(at);
      // After a record that ends at 6100, 44 bytes of padding are skipped and this second try is
      // made at 6144.
      record = record_at(at);
    }
    if (!record || !std::equal(record->identifier.begin(), record->identifier.end(),
                               identifier.begin(), identifier.end())) {
      break;
    }
    add_piece(*record, out);
    at += record->length;
  }
  return ReadStatus::kOk;
}

// Leaves `out` empty and still returns kOk for a record that is not to be shown: a relocated
// directory, a link to no directory, or an unusable name. A read error is passed on, so that it
// fails the listing instead of hiding an entry.
ReadStatus DirectoryParser::entry_of(const DirectoryRecord& record, std::uint64_t record_position,
                                     std::optional<ParsedNode>& out) const {
  RockRidge rock_ridge;
  ReadStatus status = rock_ridge_of(record, record_position, rock_ridge);
  if (status != ReadStatus::kOk || rock_ridge.relocated) return status;
  ParsedNode node;
  if (rock_ridge.child_link) {
    // Shown in place of its stand-in, when the block holds a directory starting there.
    const std::uint64_t position = std::uint64_t{*rock_ridge.child_link} * format_.block_size;
    status = self(position, node);
    if (status == ReadStatus::kIoError) return status;
    if (status != ReadStatus::kOk || node.data.front().position != position) {
      return ReadStatus::kOk;
    }
  } else {
    node = describe(record, record_position, rock_ridge);
  }
  // The name comes from the record in this directory even for a child link, since self() gives
  // none.
  node.name = name_of(record, rock_ridge);
  if (is_usable_name(node.name)) out = std::move(node);
  return ReadStatus::kOk;
}

// Pieces must be added in file order, because reads walk them front to back and take each to
// follow the one before.
void DirectoryParser::add_piece(const DirectoryRecord& record, ParsedNode& file) const {
  file.data.push_back({data_position(record), record.data_length});
  file.attributes.size += record.data_length;
}

// The data begins after the attribute blocks: extent 20 with one such block of 2,048 bytes gives
// 43008. The sum is widened first, as byte positions can exceed 32 bits.
std::uint64_t DirectoryParser::data_position(const DirectoryRecord& record) const {
  return (std::uint64_t{record.extent} + record.attribute_blocks) * format_.block_size;
}

ReadStatus DirectoryParser::rock_ridge_of(const DirectoryRecord& record,
                                          std::uint64_t record_position, RockRidge& out) const {
  if (format_.names != NameSource::kRockRidge) return ReadStatus::kOk;
  // The root's "." area holds the entry announcing the skip, and is not skipped itself.
  const std::size_t skip = record_position == format_.root_position ? 0 : format_.susp_skip;
  if (record.system_use.size() <= skip) return ReadStatus::kOk;
  return read_rock_ridge(record.system_use.subspan(skip), reader_, format_.block_size, out);
}

ParsedNode DirectoryParser::describe(const DirectoryRecord& record, std::uint64_t record_position,
                                     const RockRidge& rock_ridge) const {
  ParsedNode node;
  Attributes& a = node.attributes;
  if (record.is_directory()) {
    a.type = NodeType::kDirectory;
    a.id = directory_id(data_position(record));
    a.size = record.data_length;
    // A directory has exactly one range, which is what lets callers take data.front() without a
    // check.
    node.data.push_back({data_position(record), record.data_length});
  } else if (rock_ridge.link_target) {
    a.type = NodeType::kSymlink;
    a.id = record_id(record_position);
    a.size = rock_ridge.link_target->size();
    node.link_target = *rock_ridge.link_target;
  } else {
    a.type = NodeType::kFile;
    a.id = record_id(record_position);
    add_piece(record, node);
  }
  // Only the permission bits of a recorded mode are used; the type bits come from a.type, so the
  // two cannot disagree. A recorded 0100755 on a directory yields S_IFDIR with 0755.
  const std::uint32_t permissions =
      rock_ridge.mode ? (*rock_ridge.mode & kPermissionBits) : default_permissions(a.type);
  a.mode = type_bits(a.type) | permissions;
  a.links = rock_ridge.links.value_or(1);
  if (a.links == 0) a.links = 1;
  const Timestamp recorded = decode_short_time(record.recorded).value_or(Timestamp{});
  // Each time falls back on its own to the record's date, so a disc may record just some of the
  // three.
  a.modified = rock_ridge.modified.value_or(recorded);
  a.accessed = rock_ridge.accessed.value_or(recorded);
  a.changed = rock_ridge.changed.value_or(recorded);
  return node;
}

// An unusable Rock Ridge name falls back to the ISO one, which may be unusable too; entry_of()
// therefore checks the result again.
std::string DirectoryParser::name_of(const DirectoryRecord& record,
                                     const RockRidge& rock_ridge) const {
  if (format_.names == NameSource::kRockRidge && rock_ridge.name &&
      is_usable_name(*rock_ridge.name)) {
    return *rock_ridge.name;
  }
  if (format_.names == NameSource::kJoliet) {
    return joliet_name(record.identifier, record.is_directory());
  }
  return iso_name(record.identifier, record.is_directory());
}

}  // namespace grelm::cdfs
