// Careful reading of audio frames: every stretch is read until two reads of each frame agree,
// at most kMostReads times. Where the drive gives C2 error pointers a read whose pointers mark a
// frame does not count for that frame; a read that fails counts for none. A frame confirmed
// only after a disagreement, a failed read or a marked read is suspicious; a frame no two reads
// agree on is not confirmed, and its stretch is not given as read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grelm::ripper {

inline constexpr unsigned kMostReads = 8;

class SecureReader {
 public:
  // Reads from the drive open at `handle`; it asks once, with the first read, whether the drive
  // gives C2 error pointers.
  explicit SecureReader(int handle) : handle_(handle) {}

  // Reads `count` frames from `start` into `into`, which holds them. False, with the reason
  // naming every frame not confirmed, when some frame is not; `suspicious` gets the LBAs of the
  // frames confirmed with doubt, in order.
  bool read(std::uint32_t start, std::uint32_t count, std::span<std::uint8_t> into,
            std::vector<std::uint32_t>& suspicious, std::string& reason);

  // Frames asked of the drive so far, every read of each counted.
  std::uint64_t frame_reads() const { return frame_reads_; }
  // Whether the drive gave C2 error pointers with its reads.
  bool c2_pointers() const { return c2_ == C2::Given; }

 private:
  // One read of `count` frames from `start`: false when the drive failed it. `flags` gets for
  // each frame whether the C2 pointers mark it.
  bool read_once(std::uint32_t start, std::uint32_t count, std::vector<std::uint8_t>& frames,
                 std::vector<bool>& flags);

  int handle_;
  enum class C2 { Unknown, Given, NotGiven } c2_ = C2::Unknown;
  std::vector<std::uint8_t> raw_;
  std::uint64_t frame_reads_ = 0;
};

}  // namespace grelm::ripper
