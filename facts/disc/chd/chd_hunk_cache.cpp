// Sharing decoded hunks between readers, decoding outside the lock.
#include "facts/disc/chd/chd_hunk_cache.h"

#include <algorithm>
#include <chrono>

namespace grelm::disc::chd {

std::shared_future<DecodedHunk> HunkCache::get(std::uint64_t number,
                                               const std::function<DecodedHunk()>& decode) {
  std::promise<DecodedHunk> promise;
  std::shared_future<DecodedHunk> hunk = promise.get_future().share();
  {
    const std::lock_guard lock(mutex_);
    ++uses_;
    const auto kept = std::find_if(entries_.begin(), entries_.end(),
                                   [number](const Entry& e) { return e.number == number; });
    if (kept != entries_.end()) {
      kept->last_use = uses_;
      return kept->hunk;
    }
    if (entries_.size() < capacity_) {
      entries_.push_back({number, hunk, uses_});
    } else {
      // Whoever still waits for the evicted hunk holds its own share of it.
      *std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.last_use < b.last_use;
      }) = {number, hunk, uses_};
    }
  }
  DecodedHunk decoded = decode();
  const bool failed = decoded.fault.has_value();
  promise.set_value(std::move(decoded));
  if (failed) {
    // Decoded afresh when asked for again: a read of the file may succeed then.
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [number](const Entry& e) {
      return e.number == number &&
             e.hunk.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
             e.hunk.get().fault.has_value();
    });
  }
  return hunk;
}

}  // namespace grelm::disc::chd
