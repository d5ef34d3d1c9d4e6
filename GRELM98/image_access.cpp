// Image access in the driver, through the ring-0 file services only; blocks are decoded by the
// shared block reader, discs of other formats read by the disc model's.
#include "GRELM98/image_access.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "GRELM98/served_disc.h"
#include "facts/block_records.h"
#include "facts/byte_order.h"
#include "facts/disc/disc_as_image.h"

namespace grelm98 {
namespace {

namespace image = grelm::image;

// Reads an image file through the ring-0 file services, whose positions and counts are 32 bits:
// nothing past 4 GiB can be reached.
class Ring0File {
 public:
  // Borrows the handle and never closes it; that is left to ImageAccess.
  Ring0File(const VxdServices& services, std::uint32_t handle)
      : services_(services), handle_(handle) {}

  // The result points back at this object, which must therefore live as long as the RecordFile is
  // in use.
  image::RecordFile record_file() const { return {this, read_at}; }

 private:
  // Returns the bytes actually read, which may be fewer than asked; nothing means the read failed.
  static std::optional<std::size_t> read_at(const void* source, std::uint64_t position,
                                            std::span<std::uint8_t> out) {
    const auto& self = *static_cast<const Ring0File*>(source);
    constexpr std::uint64_t kReachable = std::numeric_limits<std::uint32_t>::max();
    // Tested before the casts below, which would wrap: position 4,294,967,296 would turn into 0
    // and read the start of the file.
    if (position > kReachable || out.size() > kReachable) return std::nullopt;
    R0FileIo io{};
    io.handle = self.handle_;
    io.position = static_cast<std::uint32_t>(position);
    io.buffer = out.data();
    io.count = static_cast<std::uint32_t>(out.size());
    // The service replaces the count asked for with the count read, and one larger than the buffer
    // is treated as a failure.
    if (self.services_.ring0_file_io(R0_READFILE, &io) != 0 || io.count > out.size()) {
      return std::nullopt;
    }
    return io.count;
  }

  const VxdServices& services_;
  std::uint32_t handle_;
};

std::uint32_t first_sector_of(DecodedBlock& block) {
  return std::atomic_ref(block.first_sector).load(std::memory_order_relaxed);
}

void hold_nothing(DecodedBlock& block) {
  std::atomic_ref(block.first_sector).store(kCacheEmpty, std::memory_order_relaxed);
  block.bytes = 0;
}

bool try_claim(DecodedBlock& block) {
  std::uint32_t free = 0;
  return std::atomic_ref(block.in_use).compare_exchange_strong(free, 1, std::memory_order_acquire);
}

// The decoded block a read of `sector` uses: the one holding its block when that one is free,
// else any free one. The supervisor hands a drive no more reads at once than it has blocks, so
// one is free or soon given back by a read that ends.
DecodedBlock& claim(DriveRecord& record, std::uint32_t sector) {
  const std::uint32_t first = sector & ~(image::kSectorsPerBlock - 1);
  for (;;) {
    for (DecodedBlock& block : record.blocks) {
      if (first_sector_of(block) == first && try_claim(block)) return block;
    }
    for (DecodedBlock& block : record.blocks) {
      if (try_claim(block)) return block;
    }
  }
}

// A claimed block, given back when the read ends.
class ClaimedBlock {
 public:
  ClaimedBlock(DriveRecord& record, std::uint32_t sector) : block_(claim(record, sector)) {}
  ~ClaimedBlock() { std::atomic_ref(block_.in_use).store(0, std::memory_order_release); }
  ClaimedBlock(const ClaimedBlock&) = delete;
  ClaimedBlock& operator=(const ClaimedBlock&) = delete;
  DecodedBlock& operator*() const { return block_; }

 private:
  DecodedBlock& block_;
};

}  // namespace

std::uint16_t image_type_of(const DriveRecord& record) {
  return grelm::load_le16(&record.header[image::header_offset::kImageType]);
}

// Points into the record rather than at a copy, so the next open_image changes what it shows.
// Closing an image leaves the header in place, so callers test file_handle first.
const std::uint8_t* toc_of(const DriveRecord& record) {
  return &record.header[image::header_offset::kToc];
}

void empty_blocks(DriveRecord& record) {
  for (DecodedBlock& block : record.blocks) hold_nothing(block);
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
  const std::optional<std::size_t> header = file.read(0, record.header);
  if (header != image::kHeaderSize ||
      !image::header_is_valid(std::span<const std::uint8_t, image::kHeaderSize>(record.header),
                              image::VersionRule::Require)) {
    // A file too short for a header, or without the magic, may be a disc of another format.
    const bool own_magic =
        header == image::kHeaderSize &&
        grelm::load_le32(&record.header[image::header_offset::kMagic]) == image::kMagic;
    if (own_magic) {
      close_file(handle);
      return false;
    }
    return open_disc(record, handle, path);
  }

  empty_blocks(record);
  // The compression buffers are free while no block is loaded: the index goes through one.
  image::read_index(file, record.block_index, record.blocks[0].compressed);
  record.file_handle = handle;
  record.medium_changed = 1;
  return true;
}

bool ImageAccess::open_disc(DriveRecord& record, std::uint32_t handle, const char* path) {
  std::unique_ptr<ServedDisc> served = ServedDisc::open(services_, handle, path);
  if (served == nullptr) return false;
  const grelm::disc::Disc& disc = served->disc();
  std::memset(record.header, 0, sizeof(record.header));
  grelm::store_le16(&record.header[image::header_offset::kImageType],
                    static_cast<std::uint16_t>(grelm::disc::image_type_of(disc)));
  const auto toc = grelm::disc::raw_toc_of(disc);
  std::memcpy(&record.header[image::header_offset::kToc], toc.data(), toc.size());
  empty_blocks(record);
  record.disc = served.release();
  record.file_handle = handle;
  record.medium_changed = 1;
  return true;
}

void ImageAccess::close_image(DriveRecord& record) {
  if (record.disc != nullptr) {
    // The disc closes its own files.
    delete record.disc;
    record.disc = nullptr;
  } else if (record.file_handle != 0) {
    close_file(record.file_handle);
  }
  record.file_handle = 0;
  empty_blocks(record);
  record.medium_changed = 1;
}

std::optional<std::size_t> ImageAccess::decode(const DriveRecord& record, DecodedBlock& scratch,
                                               std::uint32_t sector, std::span<std::uint8_t> out) {
  ++block_loads_;
  if (record.file_handle == 0) return std::nullopt;
  return image::decode_block(Ring0File(services_, record.file_handle).record_file(),
                             record.block_index, sector >> image::kBlockShift, out.size(),
                             {scratch.compressed, out});
}

bool ImageAccess::load_block(const DriveRecord& record, DecodedBlock& into, std::uint32_t sector,
                             std::uint32_t block_size) {
  hold_nothing(into);
  const auto produced = decode(record, into, sector, {into.data, block_size});
  if (!produced) return false;
  into.bytes = static_cast<std::uint32_t>(*produced);
  std::atomic_ref(into.first_sector)
      .store(sector & ~(image::kSectorsPerBlock - 1), std::memory_order_relaxed);
  return true;
}

std::uint32_t ImageAccess::read_sectors(DriveRecord& record, std::uint32_t first,
                                        std::uint32_t count, std::uint32_t sector_size,
                                        std::uint8_t* buffer) {
  const ClaimedBlock claimed(record, first);
  DecodedBlock& block = *claimed;
  const std::uint32_t block_size = image::kSectorsPerBlock * sector_size;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t s = first + done;
    if (s < first) return 0;                              // past the last addressable sector
    const std::uint32_t held_first = block.first_sector;  // only this read changes it
    const bool cached =
        held_first != kCacheEmpty && s >= held_first && s - held_first < image::kSectorsPerBlock;
    std::uint8_t* const to = buffer + std::size_t{done} * sector_size;
    if (!cached && s % image::kSectorsPerBlock == 0 && count - done >= image::kSectorsPerBlock) {
      // The whole block is wanted: it is decoded where it goes, saving a copy of it; a partial
      // last block falls short of what is wanted.
      if (decode(record, block, s, {to, block_size}) != block_size) return 0;
      done += image::kSectorsPerBlock;
      continue;
    }
    if (!cached && !load_block(record, block, s, block_size)) return 0;
    // The sectors wanted from this block, in one copy; a partial last block holds fewer.
    const std::uint32_t in_block = s - block.first_sector;
    const std::uint32_t wanted = std::min(count - done, image::kSectorsPerBlock - in_block);
    const std::uint32_t at = in_block * sector_size;
    const std::uint32_t held = block.bytes > at ? (block.bytes - at) / sector_size : 0;
    const std::uint32_t copied = std::min(wanted, held);
    std::memcpy(to, block.data + at, std::size_t{copied} * sector_size);
    if (copied < wanted) return 0;  // beyond a partial last block
    done += copied;
  }
  return count;
}

std::uint32_t ImageAccess::read_data_sectors(DriveRecord& record, std::uint32_t first,
                                             std::uint32_t count, std::uint8_t* buffer) {
  if (record.disc != nullptr) return record.disc->read_user_data(first, count, buffer) ? count : 0;
  return read_sectors(record, first, count, image::kDataSectorSize, buffer);
}

std::uint32_t ImageAccess::read_raw_sector(DriveRecord& record, std::uint32_t sector,
                                           std::uint8_t* buffer) {
  if (record.disc != nullptr) {
    return record.disc->read_frame(sector, buffer)
               ? static_cast<std::uint32_t>(image::kAudioSectorSize)
               : 0;
  }
  return read_sectors(record, sector, 1, image::kAudioSectorSize, buffer) == 1
             ? static_cast<std::uint32_t>(image::kAudioSectorSize)
             : 0;
}

}  // namespace grelm98
