// Reads the block records of an image file through its index, one block at a time, with the
// block decoding the driver uses too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "facts/block_records.h"
#include "grelmcore/common/file.h"

namespace grelm::image {

class BlockReader {
 public:
  // Opens the file and reads its index; the header is not looked at. Entries that lie past the
  // end of a short file are 0.
  bool open(const char* path);
  void close();
  bool is_open() const { return file_.is_open(); }

  std::uint32_t index_entry(std::uint32_t block) const;
  // The index as read; empty while no file is open.
  std::span<const std::uint32_t> index() const;
  // How many blocks the index lists before its first entry of 0.
  std::uint32_t listed_blocks() const;
  // The stored length at the start of block `block`'s record, or nothing when it cannot be read.
  std::optional<std::uint32_t> stored_length(std::uint32_t block) const;

  // Decodes block `block` of an image whose full blocks hold `block_size` raw bytes. The raw
  // bytes (fewer than block_size only for a last, partial block), or nothing when the block
  // cannot be read: no index entry, a failed read, a stored length the format forbids, corrupt
  // compressed data, or a short block before the last. The bytes stay valid until the next load
  // or close.
  std::optional<std::span<const std::uint8_t>> load(std::uint32_t block, std::size_t block_size);

 private:
  RecordFile record_file() const;

  File file_;
  std::unique_ptr<std::uint32_t[]> index_;
  std::unique_ptr<std::uint8_t[]> compressed_;
  std::unique_ptr<std::uint8_t[]> raw_;
};

}  // namespace grelm::image
