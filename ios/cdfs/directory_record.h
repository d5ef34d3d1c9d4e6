// One directory record: where an entry's data lies, how long it is, when it was recorded, what
// kind it is, its identifier and its system use area (where Rock Ridge lives).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ios/cdfs/iso_time.h"

namespace grelm::cdfs {

inline constexpr std::size_t kRecordHeaderSize = 33;
// A record with a one-byte identifier, the smallest there is.
inline constexpr std::size_t kSmallestRecord = kRecordHeaderSize + 1;

enum RecordFlag : std::uint8_t {
  kFlagHidden = 0x01,
  kFlagDirectory = 0x02,
  kFlagAssociated = 0x04,
  kFlagNotFinal = 0x80,  // the file continues in the next record
};

struct DirectoryRecord {
  std::uint8_t length = 0;
  std::uint8_t attribute_blocks = 0;  // extended attribute record before the data
  std::uint32_t extent = 0;           // logical block
  std::uint32_t data_length = 0;
  std::array<std::uint8_t, kShortTimeSize> recorded{};
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> identifier;
  std::span<const std::uint8_t> system_use;

  bool is_directory() const { return (flags & kFlagDirectory) != 0; }
  // The "." and ".." records name themselves with the single bytes 0 and 1.
  bool is_self() const { return identifier.size() == 1 && identifier[0] == 0; }
  bool is_parent() const { return identifier.size() == 1 && identifier[0] == 1; }
};

// Parses the record at the start of `bytes`, which end where the record's sector ends. Nothing
// when the record's lengths do not fit. The spans point into `bytes`.
std::optional<DirectoryRecord> parse_directory_record(std::span<const std::uint8_t> bytes);

}  // namespace grelm::cdfs
