// The wire form of one device control request over a stream socket, as the library sends it to
// a driver's device and the host answers it. All numbers are 32-bit little-endian.
//
//   request:  code, input length, output length, the input bytes, then the output buffer's
//             bytes as the caller holds them before the request (drivers read from there too,
//             and queries answer in the same bytes)
//   response: the handler's result, the bytes it returned (what it delivered into the output,
//             never more than the output length), the output length (equal to the request's),
//             the output buffer's bytes after the request
//
// Either buffer holds at most kMaxDeviceBufferSize bytes; anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grelm::platform {

inline constexpr std::size_t kMaxDeviceBufferSize = std::size_t{1} << 20;
inline constexpr std::size_t kRequestHeaderSize = 12;
inline constexpr std::size_t kResponseHeaderSize = 12;

struct RequestHeader {
  std::uint32_t code = 0;
  std::uint32_t input_length = 0;
  std::uint32_t output_length = 0;

  // The bytes that follow the header.
  std::size_t body_size() const { return std::size_t{input_length} + output_length; }
};

// What a driver answers to one request: the result of its control procedure and, as
// DeviceIoControl's returned byte count, how many bytes it delivered into the output.
struct DeviceAnswer {
  std::uint32_t result = 0;
  std::uint32_t bytes_returned = 0;

  bool operator==(const DeviceAnswer&) const = default;
};

struct ResponseHeader {
  DeviceAnswer answer;
  std::uint32_t output_length = 0;
};

// Nothing when a buffer is larger than kMaxDeviceBufferSize.
std::optional<std::vector<std::uint8_t>> encode_request(std::uint32_t code,
                                                        std::span<const std::uint8_t> input,
                                                        std::span<const std::uint8_t> output);
// output holds at most kMaxDeviceBufferSize bytes, as it came with a valid request; the bytes
// returned are capped at its length.
std::vector<std::uint8_t> encode_response(DeviceAnswer answer,
                                          std::span<const std::uint8_t> output);

// Each takes exactly the header's bytes. Nothing for a buffer length over the limit, and for a
// response whose output length is not the one requested or that returns more bytes than that.
std::optional<RequestHeader> parse_request_header(std::span<const std::uint8_t> bytes);
std::optional<ResponseHeader> parse_response_header(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t requested_output_length);

}  // namespace grelm::platform
