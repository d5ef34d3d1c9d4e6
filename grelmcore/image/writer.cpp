// The image writer: header and index around the block pipeline, and the stream producer's packing
// of chunks into blocks.
#include "grelmcore/image/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "grelmcore/common/byte_order.h"
#include "grelmcore/common/thread_count.h"

namespace grelm::image {
namespace {

// The zero placeholder index goes out in pieces of this.
constexpr std::uint8_t kZeroPiece[kDataBlockSize] = {};

CreationDate current_local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint8_t>(local.tm_year), static_cast<std::uint8_t>(local.tm_mon),
          static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_hour),
          static_cast<std::uint8_t>(local.tm_min),  static_cast<std::uint8_t>(local.tm_sec)};
}

std::string errno_message(int error) {
  return std::error_code(error, std::generic_category()).message();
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

ImageWriter::ImageWriter(unsigned threads)
    : threads_(threads), index_(std::make_unique<std::uint32_t[]>(kIndexEntries)) {}

ImageWriter::~ImageWriter() = default;

ImageWriter& ImageWriter::process_writer() {
  static ImageWriter writer;
  return writer;
}

bool ImageWriter::begin_image(const char* path, const ImageHeader& header) {
  blocks_.stop();
  failure_.clear();
  stream_ = nullptr;
  stream_fill_ = 0;
  progress_ = nullptr;
  total_sectors_ = 0;
  file_ = File::create(path);
  if (!file_.is_open()) return false;

  HeaderBytes bytes = encode_header(header);
  seal_header(bytes);
  std::fill_n(index_.get(), kIndexEntries, 0);
  bool written = file_.write_all_at(0, bytes);
  for (std::size_t at = 0; written && at < kIndexSize; at += kDataBlockSize) {
    written = file_.write_all_at(kIndexOffset + at, kZeroPiece);
  }
  if (!written) {
    file_.close();
    return false;
  }
  blocks_.start(file_, index_.get(), threads_ != 0 ? threads_ : configured_thread_count(),
                header.compression != 0);
  return true;
}

bool ImageWriter::accepts(std::size_t length) {
  if (file_.is_open() && length <= kMaxBlockSize) return true;
  if (failure_.empty()) failure_ = file_.is_open() ? "a block is too long" : "no image is open";
  return false;
}

std::size_t ImageWriter::write_block(const std::uint8_t* raw, std::size_t length) {
  if (!accepts(length)) return 0;
  const std::uint64_t before = blocks_.end_offset();
  if (!queue_block(raw, length) || !blocks_.drain()) return 0;
  return static_cast<std::size_t>(blocks_.end_offset() - before);
}

bool ImageWriter::queue_block(const std::uint8_t* raw, std::size_t length) {
  if (!accepts(length)) return false;
  std::memcpy(blocks_.next_buffer(), raw, length);
  return blocks_.queue(length, true);
}

void ImageWriter::start_stream(std::uint32_t total_sectors, GmProgressProc progress) {
  total_sectors_ = total_sectors;
  progress_ = progress;
  stream_ = nullptr;
  stream_fill_ = 0;
}

bool ImageWriter::stream_bytes(const std::uint8_t* chunk, std::size_t length) {
  if (progress_ != nullptr &&
      progress_(kSectorsPerBlock * blocks_.blocks_queued(), total_sectors_) == 0) {
    return false;
  }
  if (!accepts(0)) return false;
  // Longer chunks than one block are packed the same way, block after block.
  while (length > 0) {
    if (stream_ == nullptr) stream_ = blocks_.next_buffer();
    const std::size_t taken = std::min(length, kDataBlockSize - stream_fill_);
    std::memcpy(stream_ + stream_fill_, chunk, taken);
    chunk += taken;
    length -= taken;
    stream_fill_ += taken;
    if (stream_fill_ == kDataBlockSize) {
      stream_ = nullptr;
      stream_fill_ = 0;
      if (!blocks_.queue(kDataBlockSize, true)) return false;
    }
  }
  return true;
}

bool ImageWriter::finish_image(bool success) {
  if (!file_.is_open()) return false;
  // The last bytes of a stream are stored raw.
  if (success && stream_fill_ > 0) blocks_.queue(stream_fill_, false);
  stream_ = nullptr;
  stream_fill_ = 0;
  blocks_.stop();
  const bool indexed = write_index();
  file_.close();
  return indexed && blocks_.failure().empty() && failure_.empty();
}

bool ImageWriter::write_index() {
  std::uint8_t* piece = blocks_.scratch();
  const std::size_t entries_per_piece = kDataBlockSize / 4;
  for (std::size_t first = 0; first < kIndexEntries; first += entries_per_piece) {
    for (std::size_t k = 0; k < entries_per_piece; ++k) {
      store_le32(piece + 4 * k, index_[first + k]);
    }
    errno = ENOSPC;
    if (!file_.write_all_at(kIndexOffset + 4 * first, {piece, kDataBlockSize})) {
      if (failure_.empty()) failure_ = errno_message(errno);
      return false;
    }
  }
  return true;
}

std::string ImageWriter::failure() const {
  return blocks_.failure().empty() ? failure_ : blocks_.failure();
}

}  // namespace grelm::image
