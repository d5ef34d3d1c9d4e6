// A fill callback's data for the sound output tests: numbered sectors handed out in order, a record
// of every request, and an optional gate that holds one request until the test opens it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "grelmdesk/sound/sound_output.h"

namespace grelmdesk::test {

// Sectors whose bytes tell their sector number and offset, so misplaced bytes show.
std::vector<std::uint8_t> numbered_sectors(std::uint32_t first, std::uint32_t count);

struct FillRequest {
  std::uint32_t wanted;
  std::uint32_t answered;
  std::uint64_t began;  // order of events across all sources
  std::uint64_t ended;
};

class FillSource {
 public:
  // `tag` makes the sectors of different sources differ.
  FillSource(std::uint32_t sectors, std::uint32_t tag = 0);

  static std::uint32_t fill(std::uint8_t* destination, std::uint32_t sectors, void* user);

  const std::vector<std::uint8_t>& data() const { return data_; }
  std::vector<FillRequest> requests() const;
  std::size_t request_count() const;

  // Request number `request` (0 is the prefill) waits inside the callback until open_gate().
  void hold_request(std::size_t request);
  void wait_until_held();
  void open_gate();

 private:
  std::uint32_t answer(std::uint8_t* destination, std::uint32_t wanted);

  std::vector<std::uint8_t> data_;
  std::uint32_t sectors_;
  std::uint32_t position_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FillRequest> requests_;
  std::size_t held_request_ = SIZE_MAX;
  bool holding_ = false;
  bool gate_open_ = false;
};

}  // namespace grelmdesk::test
