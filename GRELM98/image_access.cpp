// Image access in the driver, through the ring-0 file services only.
#include "GRELM98/image_access.h"

#include <cstring>

#include "facts/byte_order.h"

namespace grelm98 {

namespace image = grelm::image;

std::uint16_t image_type_of(const DriveRecord& record) {
  return grelm::load_le16(&record.header[image::header_offset::kImageType]);
}

const std::uint8_t* toc_of(const DriveRecord& record) {
  return &record.header[image::header_offset::kToc];
}

bool ImageAccess::read_at(std::uint32_t handle, std::uint32_t position, void* buffer,
                          std::uint32_t count, std::uint32_t* got) {
  R0FileIo io{};
  io.handle = handle;
  io.position = position;
  io.buffer = buffer;
  io.count = count;
  const bool ok = services_.ring0_file_io(R0_READFILE, &io) == 0 && io.count <= count;
  *got = ok ? io.count : 0;
  return ok;
}

void ImageAccess::close_file(std::uint32_t handle) {
  R0FileIo io{};
  io.handle = handle;
  services_.ring0_file_io(R0_CLOSEFILE, &io);
}

bool ImageAccess::open_image(DriveRecord& record, const char* path) {
  R0FileIo io{};
  io.path = path;
  io.mode = 0;
  io.attributes = 0;
  io.action = R0_ACTION_OPEN_EXISTING;
  record.file_handle = 0;
  if (services_.ring0_file_io(R0_OPENCREATFILE, &io) != 0 || io.handle == 0) return false;
  const std::uint32_t handle = io.handle;

  std::uint32_t got = 0;
  const bool header_read =
      read_at(handle, 0, record.header, image::kHeaderSize, &got) && got == image::kHeaderSize;
  if (!header_read ||
      !image::header_is_valid(std::span<const std::uint8_t, image::kHeaderSize>(record.header),
                              image::VersionRule::Require)) {
    close_file(handle);
    return false;
  }

  record.cached_first_sector = kCacheEmpty;
  record.cached_bytes = 0;
  std::uint8_t* index_bytes = record.compressed;  // scratch: the index goes through in pieces
  std::uint32_t entries_read = 0;
  for (std::uint32_t first = 0; first < image::kIndexEntries;) {
    const std::uint32_t piece =
        static_cast<std::uint32_t>(sizeof(record.compressed) / 4 < image::kIndexEntries - first
                                       ? sizeof(record.compressed) / 4
                                       : image::kIndexEntries - first);
    const bool ok = read_at(handle, static_cast<std::uint32_t>(image::kIndexOffset) + 4 * first,
                            index_bytes, 4 * piece, &got);
    const std::uint32_t whole = ok ? got / 4 : 0;
    for (std::uint32_t k = 0; k < whole; ++k) {
      record.block_index[first + k] = grelm::load_le32(index_bytes + 4 * k);
    }
    entries_read = first + whole;
    if (whole < piece) break;
    first += piece;
  }
  // Entries a short index did not reach must not point anywhere in the new file.
  for (std::uint32_t k = entries_read; k < image::kIndexEntries; ++k) record.block_index[k] = 0;

  record.file_handle = handle;
  record.medium_changed = 1;
  return true;
}

void ImageAccess::close_image(DriveRecord& record) {
  if (record.file_handle != 0) close_file(record.file_handle);
  record.file_handle = 0;
  record.medium_changed = 1;
}

bool ImageAccess::load_block(DriveRecord& record, std::uint32_t sector, std::uint32_t block_size) {
  ++block_loads_;
  record.cached_first_sector = kCacheEmpty;
  record.cached_bytes = 0;
  const std::uint32_t block = sector >> image::kBlockShift;
  const std::uint32_t position = block < image::kIndexEntries ? record.block_index[block] : 0;
  if (position == 0 || record.file_handle == 0) return false;

  std::uint8_t length_bytes[image::kRecordLengthSize];
  std::uint32_t got = 0;
  if (!read_at(record.file_handle, position, length_bytes, sizeof(length_bytes), &got) ||
      got != sizeof(length_bytes)) {
    return false;
  }
  const std::uint32_t stored = grelm::load_le32(length_bytes);
  if (!image::stored_length_is_valid(stored, block_size)) return false;

  const std::uint32_t data_position = position + image::kRecordLengthSize;
  if (data_position < position) return false;  // the record would lie past 4 GiB
  if (stored == image::kRawBlockMark) {
    if (!read_at(record.file_handle, data_position, record.cache, block_size, &got)) return false;
  } else {
    if (!read_at(record.file_handle, data_position, record.compressed, stored, &got) ||
        got != stored) {
      return false;
    }
    const auto produced =
        image::decompress_block({record.compressed, stored}, {record.cache, block_size});
    if (!produced) return false;
    got = static_cast<std::uint32_t>(*produced);
  }
  record.cached_first_sector = sector & ~(image::kSectorsPerBlock - 1);
  record.cached_bytes = got;
  return true;
}

std::uint32_t ImageAccess::read_sectors(DriveRecord& record, std::uint32_t first,
                                        std::uint32_t count, std::uint32_t sector_size,
                                        std::uint8_t* buffer) {
  const std::uint32_t block_size = image::kSectorsPerBlock * sector_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t s = first + i;
    if (s < first) return 0;  // past the last addressable sector
    const bool cached = record.cached_first_sector != kCacheEmpty &&
                        s >= record.cached_first_sector &&
                        s - record.cached_first_sector < image::kSectorsPerBlock;
    if (!cached && !load_block(record, s, block_size)) return 0;
    const std::uint32_t at = (s - record.cached_first_sector) * sector_size;
    if (at + sector_size > record.cached_bytes) return 0;  // beyond a partial last block
    std::memcpy(buffer + std::size_t{i} * sector_size, record.cache + at, sector_size);
  }
  return count;
}

std::uint32_t ImageAccess::read_data_sectors(DriveRecord& record, std::uint32_t first,
                                             std::uint32_t count, std::uint8_t* buffer) {
  return read_sectors(record, first, count, image::kDataSectorSize, buffer);
}

std::uint32_t ImageAccess::read_raw_sector(DriveRecord& record, std::uint32_t sector,
                                           std::uint8_t* buffer) {
  return read_sectors(record, sector, 1, image::kAudioSectorSize, buffer) == 1
             ? static_cast<std::uint32_t>(image::kAudioSectorSize)
             : 0;
}

}  // namespace grelm98
