// Image access in the driver, through the ring-0 file services only; blocks are decoded by the
// shared block reader.
#include "GRELM98/image_access.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "facts/block_records.h"
#include "facts/byte_order.h"

namespace grelm98 {
namespace {

namespace image = grelm::image;

// Reads an image file through the ring-0 file services, whose positions and counts are 32 bits:
// nothing past 4 GiB can be reached.
class Ring0File {
 public:
  Ring0File(const VxdServices& services, std::uint32_t handle)
      : services_(services), handle_(handle) {}

  image::RecordFile record_file() const { return {this, read_at}; }

 private:
  static std::optional<std::size_t> read_at(const void* source, std::uint64_t position,
                                            std::span<std::uint8_t> out) {
    const auto& self = *static_cast<const Ring0File*>(source);
    constexpr std::uint64_t kReachable = std::numeric_limits<std::uint32_t>::max();
    if (position > kReachable || out.size() > kReachable) return std::nullopt;
    R0FileIo io{};
    io.handle = self.handle_;
    io.position = static_cast<std::uint32_t>(position);
    io.buffer = out.data();
    io.count = static_cast<std::uint32_t>(out.size());
    if (self.services_.ring0_file_io(R0_READFILE, &io) != 0 || io.count > out.size()) {
      return std::nullopt;
    }
    return io.count;
  }

  const VxdServices& services_;
  std::uint32_t handle_;
};

}  // namespace

std::uint16_t image_type_of(const DriveRecord& record) {
  return grelm::load_le16(&record.header[image::header_offset::kImageType]);
}

const std::uint8_t* toc_of(const DriveRecord& record) {
  return &record.header[image::header_offset::kToc];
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

  const Ring0File image_file(services_, handle);
  const image::RecordFile file = image_file.record_file();
  if (file.read(0, record.header) != image::kHeaderSize ||
      !image::header_is_valid(std::span<const std::uint8_t, image::kHeaderSize>(record.header),
                              image::VersionRule::Require)) {
    close_file(handle);
    return false;
  }

  record.cached_first_sector = kCacheEmpty;
  record.cached_bytes = 0;
  // The compression buffer is free while no block is loaded: the index goes through it.
  image::read_index(file, record.block_index, record.compressed);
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
  if (record.file_handle == 0) return false;
  const auto produced = image::decode_block(Ring0File(services_, record.file_handle).record_file(),
                                            record.block_index, sector >> image::kBlockShift,
                                            block_size, {record.compressed, record.cache});
  if (!produced) return false;
  record.cached_first_sector = sector & ~(image::kSectorsPerBlock - 1);
  record.cached_bytes = static_cast<std::uint32_t>(*produced);
  return true;
}

std::uint32_t ImageAccess::read_sectors(DriveRecord& record, std::uint32_t first,
                                        std::uint32_t count, std::uint32_t sector_size,
                                        std::uint8_t* buffer) {
  const std::uint32_t block_size = image::kSectorsPerBlock * sector_size;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t s = first + done;
    if (s < first) return 0;  // past the last addressable sector
    const bool cached = record.cached_first_sector != kCacheEmpty &&
                        s >= record.cached_first_sector &&
                        s - record.cached_first_sector < image::kSectorsPerBlock;
    if (!cached && !load_block(record, s, block_size)) return 0;
    // The sectors wanted from this block, in one copy; a partial last block holds fewer.
    const std::uint32_t in_block = s - record.cached_first_sector;
    const std::uint32_t wanted = std::min(count - done, image::kSectorsPerBlock - in_block);
    const std::uint32_t at = in_block * sector_size;
    const std::uint32_t held =
        record.cached_bytes > at ? (record.cached_bytes - at) / sector_size : 0;
    const std::uint32_t copied = std::min(wanted, held);
    std::memcpy(buffer + std::size_t{done} * sector_size, record.cache + at,
                std::size_t{copied} * sector_size);
    if (copied < wanted) return 0;  // beyond a partial last block
    done += copied;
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
