// Block record decoding shared by the library's readers and the port driver.
#include "facts/block_records.h"

#include <algorithm>

#include "facts/byte_order.h"

namespace grelm::image {
namespace {

// Gets blocks out of an image file in two steps: read_index loads the table of record offsets,
// then decode_block follows one entry to the record's stored length and its raw or compressed
// data. No state is kept between calls; the caller holds the index and the buffers. An index entry
// of 0 means no record, so a short or failed index read shows up later as blocks that cannot be
// decoded.
constexpr std::size_t kEntrySize = 4;

// The block after `block` has an index entry: only a block without one may be short.
bool has_successor(ConstBlockIndex index, std::uint32_t block) {
  return block + 1 < kIndexEntries && index[block + 1] != 0;
}

}  // namespace

void read_index(const RecordFile& file, BlockIndex index, std::span<std::uint8_t> scratch) {
  const std::size_t piece_entries = scratch.size() / kEntrySize;
  std::size_t filled = 0;
  // With a scratch under 4 bytes piece_entries is 0, and without this test the loop would never
  // advance.
  while (piece_entries > 0 && filled < kIndexEntries) {
    const std::size_t wanted = std::min(piece_entries, kIndexEntries - filled);
    const auto got =
        file.read(kIndexOffset + kEntrySize * filled, scratch.first(kEntrySize * wanted));
    // Only whole entries count: 10 bytes read give 2 entries and the odd 2 bytes are dropped.
    const std::size_t whole = got ? std::min(*got / kEntrySize, wanted) : 0;
    for (std::size_t k = 0; k < whole; ++k) {
      index[filled + k] = load_le32(&scratch[kEntrySize * k]);
    }
    filled += whole;
    if (whole < wanted) break;
  }
  std::fill(index.begin() + static_cast<std::ptrdiff_t>(filled), index.end(), 0);
}

std::optional<std::uint32_t> read_stored_length(const RecordFile& file, std::uint64_t offset) {
  std::uint8_t length_bytes[kRecordLengthSize];
  if (file.read(offset, length_bytes) != kRecordLengthSize) return std::nullopt;
  return load_le32(length_bytes);
}

std::optional<std::size_t> decode_block(const RecordFile& file, ConstBlockIndex index,
                                        std::uint32_t block, std::size_t block_size,
                                        BlockBuffers buffers) {
  if (block >= kIndexEntries || block_size > buffers.raw.size() ||
      block_size > buffers.compressed.size()) {
    return std::nullopt;
  }
  const std::uint32_t offset = index[block];
  if (offset == 0) return std::nullopt;
  const std::optional<std::uint32_t> stored = read_stored_length(file, offset);
  if (!stored || !stored_length_is_valid(*stored, block_size)) return std::nullopt;

  // Widened before the addition, which could wrap in 32 bits for an offset near 4 GiB.
  const std::uint64_t data_offset = std::uint64_t{offset} + kRecordLengthSize;
  std::optional<std::size_t> produced;
  if (*stored == kRawBlockMark) {
    produced = file.read(data_offset, buffers.raw.first(block_size));
  } else {
    const std::span<std::uint8_t> compressed = buffers.compressed.first(*stored);
    // An empty optional never equals a size, so this catches failed and short reads alike.
    if (file.read(data_offset, compressed) != compressed.size()) return std::nullopt;
    produced = decompress_block(compressed, buffers.raw.first(block_size));
  }
  // An empty block is what is left of a record cut off with the file.
  if (!produced || *produced == 0) return std::nullopt;
  // A short block 7 passes only if there is no entry 8 or index[8] is 0.
  if (*produced < block_size && has_successor(index, block)) return std::nullopt;
  return produced;
}

}  // namespace grelm::image
