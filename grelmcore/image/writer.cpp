// The image writer and its shared buffers.
#include "grelmcore/image/writer.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "grelmcore/common/byte_order.h"

namespace grelm::image {
namespace {

// LZO1X-1's documented worst case for incompressible input.
constexpr std::size_t kCompressedCapacity = kMaxBlockSize + kMaxBlockSize / 16 + 64 + 3;

CreationDate current_local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint8_t>(local.tm_year), static_cast<std::uint8_t>(local.tm_mon),
          static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_hour),
          static_cast<std::uint8_t>(local.tm_min),  static_cast<std::uint8_t>(local.tm_sec)};
}

}  // namespace

ImageHeader make_image_header(const char* title, const char* maker, const char* password,
                              std::uint32_t compression) {
  ImageHeader header;
  header.title = make_text_field(title, kNoTitle);
  header.maker = make_text_field(maker, kDefaultMaker);
  header.date = current_local_date();
  header.password_check = password_check_of(password);
  header.compression = compression;
  return header;
}

ImageWriter::ImageWriter()
    : index_(std::make_unique<std::uint32_t[]>(kIndexEntries)),
      compressed_(std::make_unique<std::uint8_t[]>(kCompressedCapacity)),
      work_memory_(std::make_unique<std::uint8_t[]>(LZO1X_1_MEM_COMPRESS)),
      stream_(std::make_unique<std::uint8_t[]>(kDataBlockSize)) {}

ImageWriter::~ImageWriter() = default;

ImageWriter& ImageWriter::process_writer() {
  static ImageWriter writer;
  return writer;
}

bool ImageWriter::begin_image(const char* path, const ImageHeader& header) {
  output_ = StagedFile::create(path);
  if (!output_.is_open()) return false;

  HeaderBytes bytes = encode_header(header);
  seal_header(bytes);
  std::fill_n(index_.get(), kIndexEntries, 0);
  block_count_ = 0;
  compression_ = header.compression;
  failed_ = false;
  failure_errno_ = 0;
  stopped_ = false;
  stream_fill_ = 0;
  progress_ = nullptr;
  total_sectors_ = 0;

  // The zero index goes out in pieces of the (already cleared) stream buffer.
  std::fill_n(stream_.get(), kDataBlockSize, 0);
  File& file = output_.file();
  bool written = file.write_all_at(0, bytes);
  for (std::size_t at = 0; written && at < kIndexSize; at += kDataBlockSize) {
    written = file.write_all_at(kIndexOffset + at, {stream_.get(), kDataBlockSize});
  }
  if (!written) {
    output_.discard();
    return false;
  }
  offset_ = kFirstRecordOffset;
  return true;
}

std::optional<std::string> ImageWriter::write_failure() const {
  if (!failed_) return std::nullopt;
  if (failure_errno_ == 0) return std::string("the image holds no more blocks");
  return std::string(std::strerror(failure_errno_));
}

void ImageWriter::note_failure() {
  if (!failed_) failure_errno_ = errno;
  failed_ = true;
}

bool ImageWriter::append_record(std::uint32_t stored_length, const std::uint8_t* data,
                                std::size_t length) {
  if (block_count_ >= kIndexEntries || offset_ > UINT32_MAX) {
    errno = 0;
    note_failure();
    return false;
  }
  index_[block_count_++] = static_cast<std::uint32_t>(offset_);

  std::uint8_t length_bytes[kRecordLengthSize];
  store_le32(length_bytes, stored_length);
  const iovec pieces[] = {{length_bytes, sizeof(length_bytes)},
                          {const_cast<std::uint8_t*>(data), length}};
  const bool written = output_.file().write_all_at(offset_, pieces);
  offset_ += kRecordLengthSize + length;
  if (!written) note_failure();
  return written;
}

std::size_t ImageWriter::write_block(const std::uint8_t* raw, std::size_t length) {
  if (!output_.is_open() || length > kMaxBlockSize) {
    errno = EINVAL;
    note_failure();
    return 0;
  }
  const std::uint64_t before = offset_;
  bool written = false;
  lzo_uint compressed_length = 0;
  const bool compressed = compression_ != 0 && lzo_init() == LZO_E_OK &&
                          lzo1x_1_compress(raw, length, compressed_.get(), &compressed_length,
                                           work_memory_.get()) == LZO_E_OK &&
                          compressed_length < length;
  if (compressed) {
    written = append_record(static_cast<std::uint32_t>(compressed_length), compressed_.get(),
                            compressed_length);
  } else {
    written = append_record(kRawBlockMark, raw, length);
  }
  return written ? static_cast<std::size_t>(offset_ - before) : 0;
}

bool ImageWriter::report_progress(GmProgressProc progress, std::uint32_t done,
                                  std::uint32_t total) {
  if (progress == nullptr || progress(done, total) != 0) return true;
  stopped_ = true;
  return false;
}

void ImageWriter::start_stream(std::uint32_t total_sectors, GmProgressProc progress) {
  total_sectors_ = total_sectors;
  progress_ = progress;
  stream_fill_ = 0;
  std::fill_n(index_.get(), kIndexEntries, 0);
  block_count_ = 0;
}

bool ImageWriter::stream_bytes(const std::uint8_t* chunk, std::size_t length) {
  if (!report_progress(progress_, kSectorsPerBlock * block_count_, total_sectors_)) return false;
  // Longer chunks than one block are packed the same way, block after block.
  while (stream_fill_ + length >= kDataBlockSize) {
    const std::size_t taken = kDataBlockSize - stream_fill_;
    std::memcpy(stream_.get() + stream_fill_, chunk, taken);
    chunk += taken;
    length -= taken;
    stream_fill_ = 0;
    if (write_block(stream_.get(), kDataBlockSize) == 0) return false;
  }
  if (length > 0) std::memcpy(stream_.get() + stream_fill_, chunk, length);
  stream_fill_ += length;
  return true;
}

bool ImageWriter::write_index() {
  // The index goes out through the stream buffer, which the stream no longer needs.
  const std::size_t entries_per_piece = kDataBlockSize / 4;
  for (std::size_t first = 0; first < kIndexEntries; first += entries_per_piece) {
    for (std::size_t k = 0; k < entries_per_piece; ++k) {
      store_le32(stream_.get() + 4 * k, index_[first + k]);
    }
    if (!output_.file().write_all_at(kIndexOffset + 4 * first, {stream_.get(), kDataBlockSize})) {
      note_failure();
      return false;
    }
  }
  return true;
}

bool ImageWriter::finish_image(bool success) {
  if (!output_.is_open()) return false;
  if (success && stream_fill_ > 0) append_record(kRawBlockMark, stream_.get(), stream_fill_);
  stream_fill_ = 0;
  const bool kept = (success || stopped_) && !failed_ && write_index();
  if (!kept) {
    output_.discard();
    errno = failure_errno_;
    return false;
  }
  return output_.commit();
}

}  // namespace grelm::image
