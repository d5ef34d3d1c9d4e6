// The fixed part of an ISO 9660 directory record, shared by the primary and Joliet directories
// and the root records of the volume descriptors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

inline constexpr std::size_t kRecordHeadLength = 33;

struct RecordHead {
  std::uint8_t length = 0;
  std::uint32_t extent = 0;
  std::uint32_t data_length = 0;
  RecordingDate date{};
  bool directory = false;
  std::uint8_t identifier_length = 0;
};

// Writes the 33 bytes before the identifier: length, extended attribute length 0, extent, data
// length, recording date, flags, file unit size 0, interleave gap 0, volume sequence number 1 and
// identifier length.
void write_record_head(std::uint8_t* out, const RecordHead& head);

// A directory's data length: its records rounded up to whole sectors.
inline std::uint32_t directory_data_length(std::uint32_t size) {
  return sectors_for(size) * kSectorSize;
}

}  // namespace grelm::iso
