// Block record decoding for the library's image readers.
#include "grelmcore/image/block_reader.h"

#include <algorithm>

#include "facts/byte_order.h"
#include "facts/image_format.h"

namespace grelm::image {

bool BlockReader::open(const char* path) {
  close();
  File file = File::open_read(path);
  if (!file.is_open()) return false;

  auto index_bytes = std::make_unique<std::uint8_t[]>(kIndexSize);
  const std::ptrdiff_t got = file.read_at(kIndexOffset, {index_bytes.get(), kIndexSize});
  const std::size_t whole_entries = got > 0 ? static_cast<std::size_t>(got) / 4 : 0;

  index_ = std::make_unique<std::uint32_t[]>(kIndexEntries);  // zero-filled
  for (std::size_t k = 0; k < whole_entries; ++k) index_[k] = load_le32(&index_bytes[4 * k]);
  compressed_ = std::make_unique<std::uint8_t[]>(kMaxBlockSize);
  raw_ = std::make_unique<std::uint8_t[]>(kMaxBlockSize);
  file_ = std::move(file);
  return true;
}

void BlockReader::close() {
  file_.close();
  index_.reset();
  compressed_.reset();
  raw_.reset();
}

std::uint32_t BlockReader::index_entry(std::uint32_t block) const {
  return (index_ && block < kIndexEntries) ? index_[block] : 0;
}

std::optional<std::uint32_t> BlockReader::stored_length(std::uint32_t block) const {
  const std::uint32_t offset = index_entry(block);
  if (!is_open() || offset == 0) return std::nullopt;
  std::uint8_t length_bytes[kRecordLengthSize];
  if (file_.read_at(offset, length_bytes) != static_cast<std::ptrdiff_t>(kRecordLengthSize)) {
    return std::nullopt;
  }
  return load_le32(length_bytes);
}

std::optional<std::span<const std::uint8_t>> BlockReader::load(std::uint32_t block,
                                                               std::size_t block_size) {
  if (!is_open() || block_size > kMaxBlockSize) return std::nullopt;
  const std::uint32_t offset = index_entry(block);
  const std::optional<std::uint32_t> length = stored_length(block);
  if (!length || !stored_length_is_valid(*length, block_size)) return std::nullopt;
  const std::uint32_t stored = *length;

  const std::uint64_t data_offset = std::uint64_t{offset} + kRecordLengthSize;
  std::size_t produced = 0;
  if (stored == kRawBlockMark) {
    const std::ptrdiff_t got = file_.read_at(data_offset, {raw_.get(), block_size});
    if (got < 0) return std::nullopt;
    produced = static_cast<std::size_t>(got);
  } else {
    if (file_.read_at(data_offset, {compressed_.get(), stored}) !=
        static_cast<std::ptrdiff_t>(stored)) {
      return std::nullopt;
    }
    const auto decoded = decompress_block({compressed_.get(), stored}, {raw_.get(), block_size});
    if (!decoded) return std::nullopt;
    produced = *decoded;
  }
  // Sectors are found by block number: only the last block may hold fewer bytes, and an empty
  // block is what is left of a record cut off with the file.
  if (produced == 0 || (produced < block_size && index_entry(block + 1) != 0)) return std::nullopt;
  return std::span<const std::uint8_t>(raw_.get(), produced);
}

}  // namespace grelm::image
