// Field-by-field parsing of a directory record, with every length checked against its sector.
#include "ios/cdfs/directory_record.h"

#include <algorithm>

#include "ios/cdfs/iso_fields.h"

namespace grelm::cdfs {
namespace {

constexpr std::size_t kAttributeBlocksOffset = 1;
constexpr std::size_t kExtentOffset = 2;
constexpr std::size_t kDataLengthOffset = 10;
constexpr std::size_t kRecordedOffset = 18;
constexpr std::size_t kFlagsOffset = 25;
constexpr std::size_t kIdentifierLengthOffset = 32;

}  // namespace

std::optional<DirectoryRecord> parse_directory_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRecordHeaderSize + 1) return std::nullopt;
  DirectoryRecord record;
  record.length = bytes[0];
  const std::size_t identifier_length = bytes[kIdentifierLengthOffset];
  if (identifier_length == 0 || record.length > bytes.size() ||
      kRecordHeaderSize + identifier_length > record.length) {
    return std::nullopt;
  }
  record.attribute_blocks = bytes[kAttributeBlocksOffset];
  record.extent = load_both32(bytes, kExtentOffset);
  record.data_length = load_both32(bytes, kDataLengthOffset);
  std::copy_n(bytes.begin() + kRecordedOffset, kShortTimeSize, record.recorded.begin());
  record.flags = bytes[kFlagsOffset];
  record.identifier = bytes.subspan(kRecordHeaderSize, identifier_length);
  // An identifier of even length is followed by one padding byte.
  const std::size_t system_use =
      kRecordHeaderSize + identifier_length + (identifier_length + 1) % 2;
  if (system_use < record.length) {
    record.system_use = bytes.subspan(system_use, record.length - system_use);
  }
  return record;
}

}  // namespace grelm::cdfs
