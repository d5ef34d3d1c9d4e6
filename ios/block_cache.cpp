// Keeping a mounted medium's blocks.
#include "ios/block_cache.h"

#include <algorithm>
#include <cstring>

namespace grelm::ios {

// Serves byte ranges of a medium by cutting them at block borders and copying each piece out of a
// slot that holds the whole block. A slot goes from free to loading to ready, and its user count
// keeps it from being refilled while someone copies without the mutex, so a slot got from
// acquire() must go back through release(). Blocks that will not load whole are read past the
// slots, straight from the drive. Sequential readers also queue the following blocks for a thread
// that loads them into the same slots.
BlockCache::BlockCache(DriveRead read, std::size_t blocks)
    : read_(std::move(read)), capacity_(std::max<std::size_t>(blocks, kAheadBlocks + 1)) {}

BlockCache::~BlockCache() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ahead_wanted_.notify_all();
  for (std::thread& reader : ahead_readers_) reader.join();
}

bool BlockCache::read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  return read_bytes(std::uint64_t{lba} * cdfs::kSectorSize,
                    {out, std::size_t{count} * cdfs::kSectorSize});
}

bool BlockCache::read_bytes(std::uint64_t position, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // With blocks of 32,768 bytes, 50,000 bytes from position 70,000 start in block 2 at offset
    // 4,464: the first piece is 28,304 bytes, the second 21,696 from the start of block 3.
    const auto block = static_cast<std::uint32_t>(position / kBlockBytes);
    const auto offset = static_cast<std::size_t>(position % kBlockBytes);
    const std::size_t piece = std::min(out.size(), kBlockBytes - offset);
    if (!copy_from(block, offset, out.first(piece))) return false;
    position += piece;
    out = out.subspan(piece);
  }
  return true;
}

bool BlockCache::copy_from(std::uint32_t block, std::size_t offset, std::span<std::uint8_t> out) {
  if (Slot* slot = acquire(block)) {
    std::memcpy(out.data(), slot->bytes.get() + offset, out.size());
    release(slot);
    return true;
  }
  // Only the sectors wanted, so that a read short of the medium's end still succeeds.
  const std::size_t first = offset / cdfs::kSectorSize;
  // The last sector is inclusive. With 2,048-byte sectors, 2,000 bytes from offset 3,000 touch
  // sectors 1 and 2, and the copy starts 952 bytes into the run.
  const std::size_t last = (offset + out.size() - 1) / cdfs::kSectorSize;
  const auto count = static_cast<std::uint32_t>(last - first + 1);
  const auto run = std::make_unique_for_overwrite<std::uint8_t[]>(count * cdfs::kSectorSize);
  if (!read_(block * kBlockSectors + static_cast<std::uint32_t>(first), count, run.get())) {
    return false;
  }
  std::memcpy(out.data(), run.get() + offset % cdfs::kSectorSize, out.size());
  return true;
}

BlockCache::Slot* BlockCache::find(std::uint32_t block) {
  const auto found = slot_of_block_.find(block);
  return found != slot_of_block_.end() ? found->second : nullptr;
}

BlockCache::Slot* BlockCache::acquire(std::uint32_t block) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (short_block_ == block) return nullptr;
    Slot* slot = find(block);
    if (slot != nullptr && slot->state == Slot::State::kReady) {
      ++slot->users;
      slot->last_use = ++clock_;
      read_ahead_of(block);
      return slot;
    }
    if (slot != nullptr) {
      // On its way from the drive: only its own loading wakes this reader.
      slot->loaded.wait(lock);
      continue;
    }
    slot = slot_to_fill();
    if (slot == nullptr) {
      slot_freed_.wait(lock);
      continue;
    }
    read_ahead_of(block);
    return load(*slot, block, lock) ? slot : nullptr;
  }
}

bool BlockCache::load(Slot& slot, std::uint32_t block, std::unique_lock<std::mutex>& lock) {
  if (slot.state != Slot::State::kFree) slot_of_block_.erase(slot.block);
  slot.state = Slot::State::kLoading;
  slot.block = block;
  slot.users = 1;
  slot_of_block_[block] = &slot;
  lock.unlock();
  const bool loaded = read_(block * kBlockSectors, kBlockSectors, slot.bytes.get());
  lock.lock();
  if (loaded) {
    slot.state = Slot::State::kReady;
    slot.last_use = ++clock_;
    // The medium goes on past the block it could not deliver: that one failed, the medium does
    // not end there.
    if (past_end(block)) end_block_.reset();
  } else {
    slot.state = Slot::State::kFree;
    slot.users = 0;
    slot_of_block_.erase(block);
    short_block_ = block;
    end_block_ = std::min(end_block_.value_or(block), block);
    slot_freed_.notify_all();
  }
  slot.loaded.notify_all();
  return loaded;
}

void BlockCache::release(Slot* slot) {
  const std::lock_guard lock(mutex_);
  if (--slot->users == 0 && slots_.size() == capacity_) slot_freed_.notify_all();
}

BlockCache::Slot* BlockCache::slot_to_fill() {
  Slot* oldest = nullptr;
  for (const auto& slot : slots_) {
    if (slot->state == Slot::State::kFree) return slot.get();
    if (slot->state == Slot::State::kReady && slot->users == 0 &&
        (oldest == nullptr || slot->last_use < oldest->last_use)) {
      oldest = slot.get();
    }
  }
  if (slots_.size() < capacity_) {
    auto slot = std::make_unique<Slot>();
    slot->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
    slots_.push_back(std::move(slot));
    return slots_.back().get();
  }
  return oldest;
}

void BlockCache::read_ahead_of(std::uint32_t block) {
  // Three blocks in a row make a reader in order; a mount's few reads of its records do not.
  if (block < 2 || find(block - 1) == nullptr || find(block - 2) == nullptr) return;
  const auto asked_for = [this](std::uint32_t b) {
    return find(b) != nullptr || std::find(ahead_.begin(), ahead_.end(), b) != ahead_.end();
  };
  // Asked for again once half of the blocks ahead are used up: several at a time, so that each
  // thread woken for them reads more than one.
  if (asked_for(block + kAheadBlocks / 2)) return;
  bool wanted = false;
  for (std::uint32_t next = block + 1; next <= block + kAheadBlocks && next > block; ++next) {
    if (past_end(next)) break;
    if (asked_for(next)) continue;
    // More readers than the slots can read ahead for: the later blocks wait for their readers.
    if (ahead_.size() >= capacity_ / 2) break;
    ahead_.push_back(next);
    wanted = true;
  }
  if (!wanted) return;
  if (idle_ahead_readers_ == 0 && ahead_readers_.size() < kAheadThreads) {
    ahead_readers_.emplace_back([this] { read_ahead(); });
  }
  ahead_wanted_.notify_one();
}

void BlockCache::read_ahead() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_ahead_readers_;
    ahead_wanted_.wait(lock, [this] { return stopping_ || !ahead_.empty(); });
    --idle_ahead_readers_;
    if (stopping_) return;
    const std::uint32_t block = ahead_.front();
    ahead_.pop_front();
    if (find(block) != nullptr || past_end(block)) continue;
    Slot* slot = slot_to_fill();
    if (slot == nullptr) continue;
    if (load(*slot, block, lock)) {
      --slot->users;
      if (slot->users == 0 && slots_.size() == capacity_) slot_freed_.notify_all();
    }
  }
}

}  // namespace grelm::ios
