// Reads the sectors of a disc from its files: whole sectors of a track's own size, or the 2,048
// user bytes of data sectors. Silence reads as zero bytes. A file is read where it lies, or
// through what decodes a container (a CHD file) as the bytes its disc's pieces address.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "facts/disc/disc.h"
#include "facts/unique_fd.h"

namespace grelm::disc {

// The bytes of one of a disc's files, at the offsets its pieces give. Reads may come from several
// threads at once.
class PieceFile {
 public:
  virtual ~PieceFile() = default;
  // False when the bytes cannot be given, and then why in `fault` unless it is null.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out,
                    std::string* fault) const = 0;
};

class DiscReader {
 public:
  // `files` holds an open descriptor for each of the disc's files, in its order.
  DiscReader(Disc disc, std::vector<UniqueFd> files);
  DiscReader(Disc disc, std::vector<std::unique_ptr<const PieceFile>> files);

  const Disc& disc() const { return disc_; }
  // `count` sectors from `lba` on, each of its track's sector size, all in one track; false when
  // they do not lie in one track, `out` is not their size, or a file cannot give them.
  bool read_sectors(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> out) const;
  // Why read_sectors(lba, count, ...) fails, in words naming the file and the place.
  std::string unreadable_cause(std::uint32_t lba, std::uint32_t count) const;
  // The 2,048 user bytes of the data sector at `lba`; false for audio or what cannot be read.
  bool read_user_data(std::uint32_t lba, std::span<std::uint8_t> out) const;

 private:
  bool read(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> out,
            std::string* fault) const;

  Disc disc_;
  std::vector<std::unique_ptr<const PieceFile>> files_;
};

}  // namespace grelm::disc
