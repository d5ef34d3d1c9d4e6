// Whole-buffer transfers on a stream socket that a stop descriptor can interrupt and a silent
// peer cannot hold forever.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace grelm::platform {

struct TransferLimits {
  int stop_fd = -1;          // readable means give up; -1 for none
  int idle_timeout_ms = -1;  // longest wait without progress; -1 for none
  // When the whole transfer must be done, however steadily the peer goes on.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Each is true when every byte went through; false when the peer closed or failed, the stop
// descriptor became readable, or the peer was idle too long or not done by the deadline.
bool receive_all(int socket_fd, std::span<std::uint8_t> buffer, const TransferLimits& limits);
bool send_all(int socket_fd, std::span<const std::uint8_t> bytes, const TransferLimits& limits);

}  // namespace grelm::platform
