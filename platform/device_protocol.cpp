// Encoding and strict decoding of device control requests and their responses.
#include "platform/device_protocol.h"

#include <algorithm>

#include "facts/byte_order.h"

namespace grelm::platform {
namespace {

// Builds and checks the messages of a device request. Both directions start with three
// little-endian 32-bit numbers, followed by the raw buffers. The encoders write header and body
// into one vector, while the parsers see only the header, so a receiver can check the lengths
// before it reads or allocates the body.
bool within_limit(std::size_t length) { return length <= kMaxDeviceBufferSize; }

void append(std::vector<std::uint8_t>& message, std::span<const std::uint8_t> bytes) {
  message.insert(message.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_request(std::uint32_t code,
                                                        std::span<const std::uint8_t> input,
                                                        std::span<const std::uint8_t> output) {
  // Checking the limit first also makes the casts to 32 bits below lossless.
  if (!within_limit(input.size()) || !within_limit(output.size())) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> message(kRequestHeaderSize);
  store_le32(&message[0], code);
  store_le32(&message[4], static_cast<std::uint32_t>(input.size()));
  store_le32(&message[8], static_cast<std::uint32_t>(output.size()));
  // Reserves the full size at once: 16 input bytes and 512 output bytes make 12 + 16 + 512 = 540.
  message.reserve(kRequestHeaderSize + input.size() + output.size());
  append(message, input);
  append(message, output);
  return message;
}

std::vector<std::uint8_t> encode_response(DeviceAnswer answer,
                                          std::span<const std::uint8_t> output) {
  const auto output_length = static_cast<std::uint32_t>(output.size());
  std::vector<std::uint8_t> message(kResponseHeaderSize);
  store_le32(&message[0], answer.result);
  // A handler that claims 600 bytes for a 512-byte output is reported as 512, because
  // parse_response_header() refuses a count above the output length.
  store_le32(&message[4], std::min(answer.bytes_returned, output_length));
  store_le32(&message[8], output_length);
  append(message, output);
  return message;
}

std::optional<RequestHeader> parse_request_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kRequestHeaderSize) {
    return std::nullopt;
  }
  const RequestHeader header{load_le32(&bytes[0]), load_le32(&bytes[4]), load_le32(&bytes[8])};
  // Each length is checked by itself, so the body that follows is at most twice
  // kMaxDeviceBufferSize.
  if (!within_limit(header.input_length) || !within_limit(header.output_length)) {
    return std::nullopt;
  }
  return header;
}

std::optional<ResponseHeader> parse_response_header(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t requested_output_length) {
  if (bytes.size() != kResponseHeaderSize) {
    return std::nullopt;
  }
  const ResponseHeader header{{load_le32(&bytes[0]), load_le32(&bytes[4])}, load_le32(&bytes[8])};
  if (header.output_length != requested_output_length ||
      header.answer.bytes_returned > header.output_length) {
    return std::nullopt;
  }
  return header;
}

}  // namespace grelm::platform
