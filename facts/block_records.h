// Reading the block records of an image file: its index, and one block from its index entry
// through the record's stored length and raw or LZO1X-1 data to the block's bytes. The library's
// readers and the port driver decode blocks here alike; each reaches the file its own way, through
// a RecordFile, and owns the buffers. Nothing in the file is trusted: every offset and length is
// checked against the buffers before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "facts/image_format.h"

namespace grelm::image {

// The image file under a block reader: the library reads it with pread, the driver through the
// host's ring-0 file services. `read_at` reads up to `out.size()` bytes at `position` of
// `source`: the count read, short only at the end of the file, or nothing when the read fails.
// A plain function and its object, so that the driver takes it without the runtime's type support.
struct RecordFile {
  using ReadAt = std::optional<std::size_t> (*)(const void* source, std::uint64_t position,
                                                std::span<std::uint8_t> out);
  const void* source;
  ReadAt read_at;

  std::optional<std::size_t> read(std::uint64_t position, std::span<std::uint8_t> out) const {
    return read_at(source, position, out);
  }
};

using BlockIndex = std::span<std::uint32_t, kIndexEntries>;
using ConstBlockIndex = std::span<const std::uint32_t, kIndexEntries>;

// Reads the file's index into `index`, in pieces the size of `scratch` (at least one entry).
// Entries that lie past the end of a short file, or past a failed read, are 0.
void read_index(const RecordFile& file, BlockIndex index, std::span<std::uint8_t> scratch);

// The stored length at the start of the record at `offset`, or nothing when it cannot be read.
std::optional<std::uint32_t> read_stored_length(const RecordFile& file, std::uint64_t offset);

// Where one block is decoded: `compressed` holds a record's LZO data on its way, `raw` receives
// the block; each at least as long as a full block.
struct BlockBuffers {
  std::span<std::uint8_t> compressed;
  std::span<std::uint8_t> raw;
};

// Decodes block `block` of an image whose full blocks hold `block_size` raw bytes into
// `buffers.raw`. The number of raw bytes, fewer than `block_size` only for the last block; nothing
// when the block cannot be served: no index entry, a failed read, a stored length the format
// forbids, corrupt compressed data, nothing left of the record, or a short block before the last
// (sectors are found by block number, so a short block there is a damaged image).
std::optional<std::size_t> decode_block(const RecordFile& file, ConstBlockIndex index,
                                        std::uint32_t block, std::size_t block_size,
                                        BlockBuffers buffers);

}  // namespace grelm::image
