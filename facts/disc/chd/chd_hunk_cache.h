// The recently decoded hunks of one CHD file, shared by the threads that read it: each hunk is
// decoded by the first reader that asks for it while the others wait for that hunk alone, so
// readers of different hunks decode at the same time. It keeps a bounded number of hunks, the
// least recently used going first; a hunk that failed to decode is not kept.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace grelm::disc::chd {

struct DecodedHunk {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> fault;  // why the hunk has no bytes
};

class HunkCache {
 public:
  explicit HunkCache(std::size_t capacity) : capacity_(capacity) {}

  // Hunk `number`, decoded by `decode` unless it is kept or being decoded already.
  std::shared_future<DecodedHunk> get(std::uint64_t number,
                                      const std::function<DecodedHunk()>& decode);

 private:
  struct Entry {
    std::uint64_t number;
    std::shared_future<DecodedHunk> hunk;
    std::uint64_t last_use;
  };
  std::size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t uses_ = 0;
};

}  // namespace grelm::disc::chd
