// The library's block reader: the shared block decoding over a file read with pread.
#include "grelmcore/image/block_reader.h"

#include <algorithm>

namespace grelm::image {
namespace {

std::optional<std::size_t> read_file_at(const void* file, std::uint64_t position,
                                        std::span<std::uint8_t> out) {
  const std::ptrdiff_t got = static_cast<const File*>(file)->read_at(position, out);
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

}  // namespace

RecordFile BlockReader::record_file() const { return {&file_, read_file_at}; }

bool BlockReader::open(const char* path) {
  close();
  File file = File::open_read(path);
  if (!file.is_open()) return false;
  file_ = std::move(file);
  // read_index fills every entry and a load fills what it delivers, so nothing is cleared first.
  index_ = std::make_unique_for_overwrite<std::uint32_t[]>(kIndexEntries);
  compressed_ = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxBlockSize);
  raw_ = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxBlockSize);
  read_index(record_file(), BlockIndex(index_.get(), kIndexEntries),
             {compressed_.get(), kMaxBlockSize});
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

std::span<const std::uint32_t> BlockReader::index() const {
  if (!index_) return {};
  return {index_.get(), kIndexEntries};
}

std::uint32_t BlockReader::listed_blocks() const {
  const std::span<const std::uint32_t> entries = index();
  return static_cast<std::uint32_t>(std::find(entries.begin(), entries.end(), 0u) -
                                    entries.begin());
}

std::optional<std::uint32_t> BlockReader::stored_length(std::uint32_t block) const {
  const std::uint32_t offset = index_entry(block);
  if (!is_open() || offset == 0) return std::nullopt;
  return read_stored_length(record_file(), offset);
}

std::optional<std::span<const std::uint8_t>> BlockReader::load(std::uint32_t block,
                                                               std::size_t block_size) {
  if (!is_open()) return std::nullopt;
  const std::optional<std::size_t> produced =
      decode_block(record_file(), ConstBlockIndex(index_.get(), kIndexEntries), block, block_size,
                   {{compressed_.get(), kMaxBlockSize}, {raw_.get(), kMaxBlockSize}});
  if (!produced) return std::nullopt;
  return std::span<const std::uint8_t>(raw_.get(), *produced);
}

}  // namespace grelm::image
