// A disc of another format than the suite's own images (an ISO or raw image, a CUE sheet or TOC
// file and the files it names, any disc a parser of the disc model lays out), served in place
// and read-only through the ring-0 file services: the same disc every reader of the suite sees.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "facts/disc/disc_reader.h"
#include "ios/abi/vmm.h"

namespace grelm98 {

class ServedDisc {
 public:
  // The disc of the file at `path`, open as `handle`, which it then owns; the files a sheet
  // names are opened beside it. Null, with `handle` closed, when the file describes no disc.
  static std::unique_ptr<ServedDisc> open(const VxdServices& services, std::uint32_t handle,
                                          const char* path);
  ~ServedDisc();
  ServedDisc(const ServedDisc&) = delete;
  ServedDisc& operator=(const ServedDisc&) = delete;

  const grelm::disc::Disc& disc() const { return reader_->disc(); }
  // The 2,048 user bytes of each of `count` data sectors from `first` on; false unless all came.
  bool read_user_data(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const;
  // The whole 2,352-byte frame of an audio sector or of a raw data sector.
  bool read_frame(std::uint32_t sector, std::uint8_t* out) const;

 private:
  ServedDisc(const VxdServices& services, std::vector<std::uint32_t> handles)
      : services_(services), handles_(std::move(handles)) {}

  const VxdServices& services_;
  // For each of the disc's files, then the described file's own; 0 for a file never opened.
  std::vector<std::uint32_t> handles_;
  std::optional<grelm::disc::DiscReader> reader_;
};

}  // namespace grelm98
