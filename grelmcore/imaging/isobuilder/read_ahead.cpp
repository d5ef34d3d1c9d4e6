// Reading the files' chunks, ahead of the caller or on its call.
#include "grelmcore/imaging/isobuilder/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "grelmcore/common/file.h"
#include "platform/regular_file.h"

namespace grelm::iso {
namespace {

// Buffers per reader thread: one being read, the rest waiting for the caller.
constexpr std::size_t kSlotsPerReader = 4;

std::uint64_t chunks_of(std::uint64_t size, std::size_t chunk_size) {
  return (size + chunk_size - 1) / chunk_size;
}

std::string with_reason(const char* what, const std::string& path, const std::string& why) {
  return std::string(what) + " " + path + ": " + why;
}

}  // namespace

struct FileDataReader::Slot {
  explicit Slot(std::size_t size) : buffer(std::make_unique<std::uint8_t[]>(size)) {}
  std::unique_ptr<std::uint8_t[]> buffer;
  Chunk chunk;
  bool filled = false;
};

// A file is opened once, by the reader of its first chunk; the readers of its other chunks wait
// for that and share it.
struct FileDataReader::OpenFile {
  File file;
  std::string failure;  // why it could not be opened
  bool ready = false;
};

struct FileDataReader::Claim {
  const IsoEntry* entry = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t sequence = 0;
  std::shared_ptr<OpenFile> file;
};

namespace {

// The whole pieces of the chunk at `offset` that can be read, then zeros to the next sector.
void read_pieces(const File& file, const IsoEntry& entry, std::uint64_t offset,
                 std::size_t chunk_size, std::uint8_t* buffer, FileDataReader::Chunk& chunk) {
  const std::uint64_t end = std::min<std::uint64_t>(entry.size, offset + chunk_size);
  std::size_t filled = 0;
  while (offset < end) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, kFilePieceSize));
    const std::ptrdiff_t got = file.read_at(offset, {buffer + filled, wanted});
    if (got < 0) {
      chunk.failure = with_reason("cannot read", entry.whole_path, std::strerror(errno));
      break;
    }
    if (static_cast<std::size_t>(got) < wanted) {
      // Zeros in its place would pass off a changed file as the one scanned.
      chunk.failure = entry.whole_path + " ended after " +
                      std::to_string(offset + static_cast<std::uint64_t>(got)) + " of its " +
                      std::to_string(entry.size) + " bytes while the image was made";
      break;
    }
    filled += wanted;
    offset += wanted;
  }
  std::memset(buffer + filled, 0, sectors_for(filled) * kSectorSize - filled);
  chunk.length = filled;
}

}  // namespace

FileDataReader::FileDataReader(const std::vector<const IsoEntry*>& files, unsigned readers)
    : chunk_size_(readers == 0 ? kFilePieceSize : kReadChunkSize) {
  for (const IsoEntry* entry : files) {
    if (entry->size == 0) continue;
    files_.push_back(entry);
    total_chunks_ += chunks_of(entry->size, chunk_size_);
  }
  const std::size_t slots = readers == 0 ? 1 : kSlotsPerReader * readers;
  for (std::size_t k = 0; k < slots; ++k) {
    slots_.push_back(std::make_unique<Slot>(chunk_size_));
    slots_.back()->chunk.bytes = slots_.back()->buffer.get();
  }
  try {
    for (unsigned k = 0; k < readers; ++k) readers_.emplace_back([this] { read_ahead(); });
  } catch (...) {
    stop();
    throw;
  }
}

FileDataReader::~FileDataReader() { stop(); }

void FileDataReader::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  slot_freed_.notify_all();
  for (std::thread& reader : readers_) reader.join();
  readers_.clear();
}

bool FileDataReader::claim(Claim& claim) {
  if (claimed_ == total_chunks_) return false;
  const IsoEntry* entry = files_[next_file_];
  if (next_offset_ == 0) current_file_ = std::make_shared<OpenFile>();
  claim = {entry, next_offset_, claimed_++, current_file_};
  next_offset_ += chunk_size_;
  if (next_offset_ >= entry->size) {
    ++next_file_;
    next_offset_ = 0;
    current_file_.reset();
  }
  return true;
}

void FileDataReader::fill(const Claim& claim, std::unique_lock<std::mutex>& lock) {
  OpenFile& open = *claim.file;
  if (claim.offset == 0) {
    lock.unlock();
    File file = File::open_read(claim.entry->whole_path.c_str());
    const int error = errno;
    lock.lock();
    if (!file.is_open()) {
      open.failure =
          with_reason("cannot open", claim.entry->whole_path, platform::open_error_text(error));
    }
    open.file = std::move(file);
    open.ready = true;
    file_opened_.notify_all();
  } else {
    file_opened_.wait(lock, [&] { return open.ready; });
  }
  Slot& slot = *slots_[claim.sequence % slots_.size()];
  slot.chunk.failure = open.failure;
  slot.chunk.length = 0;
  if (open.failure.empty()) {
    lock.unlock();
    read_pieces(open.file, *claim.entry, claim.offset, chunk_size_, slot.buffer.get(), slot.chunk);
    lock.lock();
  }
  slot.filled = true;
  slot_filled_.notify_one();
}

void FileDataReader::read_ahead() {
  std::unique_lock lock(mutex_);
  for (;;) {
    slot_freed_.wait(lock, [&] {
      return stopping_ || claimed_ == total_chunks_ || claimed_ < released_ + slots_.size();
    });
    Claim claimed;
    if (stopping_ || !claim(claimed)) return;
    fill(claimed, lock);
  }
}

const FileDataReader::Chunk* FileDataReader::next() {
  std::unique_lock lock(mutex_);
  if (holding_) {
    slots_[released_ % slots_.size()]->filled = false;
    ++released_;
    holding_ = false;
    // Readers wake once half the ring is free and fill it in a row, not once a chunk.
    if (claimed_ - released_ <= slots_.size() / 2) slot_freed_.notify_all();
  }
  if (ended_ || released_ == total_chunks_) return nullptr;
  // A chunk no reader has taken yet is read here rather than waited for.
  if (claimed_ == released_) {
    Claim claimed;
    claim(claimed);
    fill(claimed, lock);
  }
  Slot& slot = *slots_[released_ % slots_.size()];
  slot_filled_.wait(lock, [&] { return slot.filled; });
  holding_ = true;
  ended_ = !slot.chunk.failure.empty();
  return &slot.chunk;
}

}  // namespace grelm::iso
