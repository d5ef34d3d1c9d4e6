// The sectors of one mounted medium, read from its drive a whole image block at a time and kept
// in a few blocks of memory. Readers of one drive that interleave (several files at once, the
// kernel's read-ahead beside a reader) find a block the drive delivered already instead of having
// the driver decode it again, and a reader that wants a block on its way waits for it instead of
// asking the drive again. A reader going through the medium in order has the next blocks read
// ahead on threads of the cache's own, so that the drive decodes while the reader copies; with
// several such readers, a few threads read ahead at once, as a drive decodes for several reads
// together. Copying out of the kept blocks goes on while the drive reads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include "facts/image_format.h"
#include "ios/cdfs/sector_source.h"

namespace grelm::ios {

class BlockCache : public cdfs::SectorSource {
 public:
  // Reads `count` sectors from `lba` on from the drive; false unless all were delivered.
  using DriveRead = std::function<bool(std::uint32_t lba, std::uint32_t count, std::uint8_t* out)>;

  // What the driver decodes at once; a drive that has no blocks of its own reads as many sectors
  // in one request just as well.
  static constexpr std::uint32_t kBlockSectors = image::kSectorsPerBlock;
  static constexpr std::size_t kBlockBytes = image::kDataBlockSize;
  // Enough for sixteen readers, each with the blocks read ahead for it: 16 MiB.
  static constexpr std::size_t kDefaultBlocks = 256;
  // Blocks read ahead of a reader in order: twice what the kernel asks for at once.
  static constexpr std::uint32_t kAheadBlocks = 8;
  // Threads reading ahead at most: enough to keep the drive decoding for several readers in
  // order, fewer than the reads the drive takes at once, so that readers still get their turn.
  static constexpr std::size_t kAheadThreads = 8;

  explicit BlockCache(DriveRead read, std::size_t blocks = kDefaultBlocks);
  ~BlockCache() override;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  bool read_bytes(std::uint64_t position, std::span<std::uint8_t> out) override;

 private:
  struct Slot {
    enum class State { kFree, kLoading, kReady } state = State::kFree;
    std::uint32_t block = 0;
    unsigned users = 0;          // copying out of it, or loading it
    std::uint64_t last_use = 0;  // by the cache's clock
    std::unique_ptr<std::uint8_t[]> bytes;
    std::condition_variable loaded;  // its block was loaded, or failed to load
  };

  // Copies `out.size()` bytes of `block` from `offset` on.
  bool copy_from(std::uint32_t block, std::size_t offset, std::span<std::uint8_t> out);
  // The slot holding `block`, read from the drive when it is not kept, and kept until release();
  // null when the drive cannot deliver the whole block (the last, short block of a medium).
  Slot* acquire(std::uint32_t block);
  void release(Slot* slot);
  // The slot holding `block` or reading it, if any. Call with mutex_ held.
  Slot* find(std::uint32_t block);
  // Reads `block` into `slot` from the drive, with `lock` (on mutex_) let go meanwhile; the
  // slot then has one user, its loader, or is free again when the read failed.
  bool load(Slot& slot, std::uint32_t block, std::unique_lock<std::mutex>& lock);
  // Asks for the blocks after `block` when the two before it were read too. Call with mutex_
  // held.
  void read_ahead_of(std::uint32_t block);
  void read_ahead();
  // A slot to load into, the one left unused longest when all are taken; null when every slot is
  // in use. Call with mutex_ held.
  Slot* slot_to_fill();
  // Whether `block` lies at or past the first block the drive could not deliver whole. Call with
  // mutex_ held.
  bool past_end(std::uint32_t block) const { return end_block_ && block >= *end_block_; }

  DriveRead read_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable slot_freed_;  // a slot fell out of use, or failed to load
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unordered_map<std::uint32_t, Slot*> slot_of_block_;  // the slots holding or reading one
  std::uint64_t clock_ = 0;
  std::optional<std::uint32_t> short_block_;  // read sector by sector, as asked
  // The first block the drive could not deliver whole: the medium ends there, so nothing from
  // it on is read ahead (and asked of the drive again and again), until a block from it on is
  // delivered whole after all.
  std::optional<std::uint32_t> end_block_;
  std::deque<std::uint32_t> ahead_;  // blocks to read ahead, first first
  std::condition_variable ahead_wanted_;
  bool stopping_ = false;
  std::vector<std::thread> ahead_readers_;  // started as they are wanted, up to kAheadThreads
  std::size_t idle_ahead_readers_ = 0;      // waiting for a block to read ahead
};

}  // namespace grelm::ios
