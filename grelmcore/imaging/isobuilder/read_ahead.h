// The files' bytes for the file data area, file after file in layout order, in chunks of whole
// pieces. With reader threads, they open and read the chunks ahead of the caller into a small
// ring of buffers, so that the caller only sends; a chunk that none has taken when it is asked
// for, as always without reader threads, is read on the caller's thread. Either way the chunks hold
// the same bytes and end at the same failure, and memory stays at the ring's few buffers whatever
// the file sizes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

inline constexpr std::size_t kFilePieceSize = 32768;
// A reader thread's chunk; the caller's thread alone reads one piece at a time.
inline constexpr std::size_t kReadChunkSize = 8 * kFilePieceSize;

class FileDataReader {
 public:
  struct Chunk {
    // `length` bytes of one file from a piece boundary on, then zeros to the next sector.
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    // Not empty when the file could not be read past these bytes: names the file and why. Such
    // a chunk is the last, and holds only the whole pieces read before the failure.
    std::string failure;
  };

  // `readers` threads read ahead (0: the caller's thread reads).
  FileDataReader(const std::vector<const IsoEntry*>& files, unsigned readers);
  ~FileDataReader();
  FileDataReader(const FileDataReader&) = delete;
  FileDataReader& operator=(const FileDataReader&) = delete;

  // The next chunk, valid until the following call; null after the last.
  const Chunk* next();

 private:
  struct Slot;
  struct OpenFile;
  struct Claim;

  // The chunk after the last one claimed, with mutex_ held; false when all are claimed.
  bool claim(Claim& claim);
  void read_ahead();
  // Ends and joins the reader threads.
  void stop();
  // Reads a claimed chunk into its slot, opening the file first for its first chunk.
  void fill(const Claim& claim, std::unique_lock<std::mutex>& lock);

  const std::size_t chunk_size_;
  std::vector<const IsoEntry*> files_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> readers_;

  // Guarded by mutex_ while readers run.
  std::mutex mutex_;
  std::condition_variable slot_filled_;
  std::condition_variable slot_freed_;
  std::condition_variable file_opened_;
  std::size_t next_file_ = 0;
  std::uint64_t next_offset_ = 0;
  std::shared_ptr<OpenFile> current_file_;
  std::uint64_t claimed_ = 0;   // chunks handed to readers
  std::uint64_t released_ = 0;  // chunks the caller is done with
  std::uint64_t total_chunks_ = 0;
  bool holding_ = false;  // the caller holds chunk `released_`
  bool ended_ = false;    // a failure was handed out
  bool stopping_ = false;
};

}  // namespace grelm::iso
