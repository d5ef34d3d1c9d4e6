// Receiving a request in pieces: the header, then the input, then the output buffer.
#include "platform/incoming_request.h"

#include <sys/socket.h>

#include <cerrno>

namespace grelm::platform {

std::span<std::uint8_t> IncomingRequest::room() {
  if (!header_) return std::span<std::uint8_t>(header_bytes_).subspan(received_);
  if (received_ < header_->input_length) {
    return std::span<std::uint8_t>(input_.data() + received_, header_->input_length - received_);
  }
  return std::span<std::uint8_t>(output_).subspan(received_ - header_->input_length);
}

bool IncomingRequest::took(std::size_t count) {
  received_ += count;
  if (header_ || received_ < kRequestHeaderSize) return true;
  header_ = parse_request_header(header_bytes_);
  if (!header_) return false;
  received_ = 0;
  input_.assign(std::size_t{header_->input_length} + 1, 0);
  output_.assign(header_->output_length, 0);
  return true;
}

bool IncomingRequest::take_available() {
  for (;;) {
    const std::span<std::uint8_t> space = room();
    if (space.empty()) return true;
    const ssize_t count = ::recv(connection_.get(), space.data(), space.size(), MSG_DONTWAIT);
    if (count == 0) return false;
    if (count < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    if (!took(static_cast<std::size_t>(count))) return false;
  }
}

bool IncomingRequest::complete() const { return header_ && received_ == header_->body_size(); }

}  // namespace grelm::platform
