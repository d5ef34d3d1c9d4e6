// Reads the sectors of a disc from its files: whole sectors of a track's own size, or the 2,048
// user bytes of data sectors. Silence reads as zero bytes. The files are open descriptors, or
// whatever a reader without descriptors reads them through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "facts/disc/disc.h"
#include "facts/unique_fd.h"

namespace grelm::disc {

// Fills `out` from byte `offset` of the disc's file `file` on; false unless every byte came.
using FileReads =
    std::function<bool(std::size_t file, std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads from open descriptors, one for each of the disc's files in its order.
FileReads descriptor_reads(std::vector<UniqueFd> files);

class DiscReader {
 public:
  // `files` holds an open descriptor for each of the disc's files, in its order.
  DiscReader(Disc disc, std::vector<UniqueFd> files);
  DiscReader(Disc disc, FileReads reads);

  const Disc& disc() const { return disc_; }
  // `count` sectors from `lba` on, each of its track's sector size, all in one track; false when
  // they do not lie in one track, `out` is not their size, or a file cannot give them.
  bool read_sectors(std::uint32_t lba, std::uint32_t count, std::span<std::uint8_t> out) const;
  // The 2,048 user bytes of the data sector at `lba`; false for audio or what cannot be read.
  bool read_user_data(std::uint32_t lba, std::span<std::uint8_t> out) const;

 private:
  Disc disc_;
  FileReads reads_;
};

}  // namespace grelm::disc
