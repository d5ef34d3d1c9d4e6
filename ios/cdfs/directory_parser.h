// The entries of one directory as the host shows them: records read from the directory's extent,
// named from Rock Ridge, Joliet or plain identifiers, with pieces of multi-extent files joined and
// relocated directories shown in their original place instead of in the relocation folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ios/cdfs/attributes.h"
#include "ios/cdfs/byte_reader.h"
#include "ios/cdfs/directory_record.h"
#include "ios/cdfs/rock_ridge.h"

namespace grelm::cdfs {

// Directories are read up to this size; records past it are not shown.
inline constexpr std::uint64_t kMaxDirectoryBytes = 16 * 1024 * 1024;

enum class NameSource { kRockRidge, kJoliet, kIso };

struct TreeFormat {
  NameSource names = NameSource::kIso;
  std::uint32_t block_size = kSectorSize;
  std::uint8_t susp_skip = 0;       // bytes before the entries of each system use area
  std::uint64_t root_position = 0;  // where the root's records begin
};

// A byte range of the volume.
struct Extent {
  std::uint64_t position = 0;
  std::uint64_t length = 0;
};

struct ParsedNode {
  std::string name;
  Attributes attributes;
  std::vector<Extent> data;  // a file's pieces in order; a directory's records
  std::string link_target;
};

// Node numbers: 1 is the root; directories are numbered by where their records lie, everything
// else by where its record lies, the two kept apart by parity.
NodeId directory_id(std::uint64_t records_position);
NodeId record_id(std::uint64_t record_position);
bool is_directory_id(NodeId id);
// Where a node's records (a directory) or its record (anything else) lie; not for the root.
std::uint64_t position_of(NodeId id);

// About what keeping `node` and its entry in a volume's caches costs, in bytes.
std::size_t cached_size(const ParsedNode& node);

// The sector holding a directory's "." record, which describes the directory itself.
class DirectoryHead {
 public:
  DirectoryHead() = default;
  DirectoryHead(const DirectoryHead&) = delete;
  DirectoryHead& operator=(const DirectoryHead&) = delete;

  // kOutOfRange when `position` holds no "." record of a directory.
  ReadStatus read(const ByteReader& reader, std::uint64_t position);
  const DirectoryRecord& self() const { return self_; }

 private:
  std::array<std::uint8_t, kSectorSize> bytes_{};
  DirectoryRecord self_;
};

class DirectoryParser {
 public:
  DirectoryParser(const ByteReader& reader, const TreeFormat& format)
      : reader_(reader), format_(format) {}

  // The entries of the directory whose records fill `directory`, in recorded order, until their
  // cached size would pass `max_bytes`. Records that do not fit are skipped; only an I/O error
  // fails.
  ReadStatus children(const Extent& directory, std::size_t max_bytes,
                      std::vector<ParsedNode>& out) const;

  // The directory at `position` as its own "." record describes it, unnamed.
  ReadStatus self(std::uint64_t position, ParsedNode& out) const;

  // The file or link whose record lies at `position`, named, as the listing of its directory
  // shows it (the pieces of a file in several records joined). kOutOfRange when no such record
  // lies there.
  ReadStatus node_at(std::uint64_t position, ParsedNode& out) const;

 private:
  ReadStatus rock_ridge_of(const DirectoryRecord& record, std::uint64_t record_position,
                           RockRidge& out) const;
  ParsedNode describe(const DirectoryRecord& record, std::uint64_t record_position,
                      const RockRidge& rock_ridge) const;
  // The entry a record shows, if any; relocated directories are followed.
  ReadStatus entry_of(const DirectoryRecord& record, std::uint64_t record_position,
                      std::optional<ParsedNode>& out) const;
  void add_piece(const DirectoryRecord& record, ParsedNode& file) const;
  std::uint64_t data_position(const DirectoryRecord& record) const;
  std::string name_of(const DirectoryRecord& record, const RockRidge& rock_ridge) const;

  const ByteReader& reader_;
  TreeFormat format_;
};

}  // namespace grelm::cdfs
