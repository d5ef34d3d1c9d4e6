// One device request on its way in: its bytes are taken as they arrive, so that a server thread
// can receive many requests at once and a client that sends slowly holds nobody up. The request
// must arrive whole by its deadline, or its connection is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "facts/unique_fd.h"
#include "platform/device_protocol.h"

namespace grelm::platform {

class IncomingRequest {
 public:
  using Clock = std::chrono::steady_clock;

  IncomingRequest(UniqueFd connection, Clock::time_point deadline)
      : connection_(std::move(connection)), deadline_(deadline) {}

  int fd() const { return connection_.get(); }
  Clock::time_point deadline() const { return deadline_; }

  // Takes the bytes the socket holds now; false when the peer closed or failed, or sent a
  // header that is refused.
  bool take_available();
  bool complete() const;

  // Once complete: the request. The input is followed by one zero byte, where the caller's path
  // has its terminator.
  const RequestHeader& header() const { return *header_; }
  std::span<const std::uint8_t> input() const { return {input_.data(), header_->input_length}; }
  std::span<std::uint8_t> output() { return output_; }

 private:
  // Where the next bytes go; empty once the request is complete.
  std::span<std::uint8_t> room();
  bool took(std::size_t count);

  UniqueFd connection_;
  Clock::time_point deadline_;
  std::uint8_t header_bytes_[kRequestHeaderSize] = {};
  std::optional<RequestHeader> header_;
  std::vector<std::uint8_t> input_;
  std::vector<std::uint8_t> output_;
  std::size_t received_ = 0;  // bytes of the current part: header, input, then output
};

}  // namespace grelm::platform
