// Byte-addressed reads within the volume's bounds.
#include "ios/cdfs/byte_reader.h"

namespace grelm::cdfs {

// Compares by subtraction, so that a huge position cannot wrap past the bounds check, and asks the
// source only for ranges that fit.
ReadStatus ByteReader::read(std::uint64_t position, std::span<std::uint8_t> out) const {
  if (out.empty()) return ReadStatus::kOk;
  if (position > volume_bytes_ || out.size() > volume_bytes_ - position) {
    return ReadStatus::kOutOfRange;
  }
  return source_.read_bytes(position, out) ? ReadStatus::kOk : ReadStatus::kIoError;
}

}  // namespace grelm::cdfs
