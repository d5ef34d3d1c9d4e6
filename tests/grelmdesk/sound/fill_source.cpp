// FillSource.
#include "tests/grelmdesk/sound/fill_source.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace grelmdesk::test {
namespace {

// Serves numbered sectors to a player's fill callback and records how each request went. fill()
// passes the call to answer(), which may hold one chosen request until open_gate(); a test calls
// hold_request() first and wait_until_held() before it acts. This clock is shared by all sources,
// so the times in their records can be compared.
std::atomic<std::uint64_t> event_clock{0};

}  // namespace

std::vector<std::uint8_t> numbered_sectors(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(std::size_t{count} * kCdSectorBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t sector = first + i / kCdSectorBytes;
    // Sector 2, byte 5 gives 2 * 7 + 5 * 13 + 1 = 80; larger sums wrap at 256.
    bytes[i] = static_cast<std::uint8_t>(sector * 7 + (i % kCdSectorBytes) * 13 + 1);
  }
  return bytes;
}

FillSource::FillSource(std::uint32_t sectors, std::uint32_t tag)
    : data_(numbered_sectors(tag * 100000, sectors)), sectors_(sectors) {}

std::uint32_t FillSource::fill(std::uint8_t* destination, std::uint32_t sectors, void* user) {
  return static_cast<FillSource*>(user)->answer(destination, sectors);
}

std::uint32_t FillSource::answer(std::uint8_t* destination, std::uint32_t wanted) {
  std::unique_lock lock(mutex_);
  const std::uint64_t began = event_clock++;
  if (requests_.size() == held_request_) {
    holding_ = true;
    changed_.notify_all();
    // Waiting releases the mutex, so other threads can still read the requests and open the gate.
    changed_.wait(lock, [&] { return gate_open_; });
  }
  // position_ never passes sectors_, so the difference cannot wrap; at the end it is 0.
  const std::uint32_t given = std::min(wanted, sectors_ - position_);
  // A track of no sectors has no data at all, not even a place to copy nothing from.
  if (given > 0) {
    std::memcpy(destination, data_.data() + std::size_t{position_} * kCdSectorBytes,
                std::size_t{given} * kCdSectorBytes);
  }
  position_ += given;
  // Recorded after the copy, so a held request is not yet in request_count().
  requests_.push_back({wanted, given, began, event_clock++});
  changed_.notify_all();
  return given;
}

std::vector<FillRequest> FillSource::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FillSource::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void FillSource::hold_request(std::size_t request) {
  std::lock_guard lock(mutex_);
  held_request_ = request;
}

void FillSource::wait_until_held() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return holding_; });
}

void FillSource::open_gate() {
  std::lock_guard lock(mutex_);
  gate_open_ = true;
  changed_.notify_all();
}

}  // namespace grelmdesk::test
