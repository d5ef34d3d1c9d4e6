// Writes image files: the header, a placeholder index, block records filled in one after another,
// then the final index. Two producers use it: the disc mirror hands it blocks of sectors, the
// folder image builder a stream of file-system bytes that it packs into 65,536-byte blocks.
//
// Calling order: make_image_header; set image type and table of contents; begin_image; any number
// of write_block or queue_block, or start_stream and any number of stream_bytes; finish_image.
//
// Blocks are compressed on a pool of worker threads (one per available core, or GRELM_THREADS)
// and stored in order: the file is byte for byte the one a single thread writes. Progress calls
// stay on the caller's thread. With more than one thread a failed write is reported by a later
// call, at the latest by finish_image, and nothing is stored after the block that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/block_pipeline.h"
#include "grelmcore/image/format.h"

namespace grelm::image {

// A header with magic, version, title, maker, the current local date, password check and the
// compression flag; image type 0, a zero table of contents, no header check yet.
ImageHeader make_image_header(const char* title, const char* maker, const char* password,
                              std::uint32_t compression);

class ImageWriter {
 public:
  // `threads` compress the blocks; 0 takes the configured count when an image begins.
  explicit ImageWriter(unsigned threads = 0);
  ~ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  // The library's writer: its buffers are allocated once, so one image is written at a time.
  static ImageWriter& process_writer();

  // The threads of the images begun from now on; 0 for the configured count.
  void set_threads(unsigned threads) { threads_ = threads; }

  // Creates the file and writes the sealed header and a zero index. False if the file cannot be
  // created or a write is short; the file is then closed.
  bool begin_image(const char* path, const ImageHeader& header);

  // Appends one block (at most 75,264 bytes), compressed when that makes it smaller, and waits
  // until it is stored. The file bytes written (4 + stored length), or 0 when the record could
  // not be written in full or the index is full.
  std::size_t write_block(const std::uint8_t* raw, std::size_t length);
  // Hands over one block to be stored like write_block, without waiting for it; the caller may
  // reuse `raw` at once. False when this or an earlier block failed.
  bool queue_block(const std::uint8_t* raw, std::size_t length);

  void start_stream(std::uint32_t total_sectors, GmProgressProc progress);
  // Packs a chunk into 65,536-byte blocks. False when the progress callback asked to stop or a
  // block could not be written.
  bool stream_bytes(const std::uint8_t* chunk, std::size_t length);

  // Writes what remains of a successful stream as a last raw block, then the index, and closes the
  // file. True only when every record and the index reached the file in full.
  bool finish_image(bool success);

  // Why the last image could not be written, empty when nothing failed.
  std::string failure() const;

 private:
  bool accepts(std::size_t length);
  bool write_index();

  unsigned threads_;
  File file_;
  std::unique_ptr<std::uint32_t[]> index_;
  BlockPipeline blocks_;
  std::string failure_;  // what failed outside the block pipeline

  // The stream fills the pipeline's next buffer in place.
  std::uint8_t* stream_ = nullptr;
  std::size_t stream_fill_ = 0;
  GmProgressProc progress_ = nullptr;
  std::uint32_t total_sectors_ = 0;
};

}  // namespace grelm::image
