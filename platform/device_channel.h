// The client side of a device control request: what CreateFile on "\\.\NAME", one
// DeviceIoControl and CloseHandle are on this platform. Every call opens its own connection to
// the device's socket, sends one request and reads the output buffer back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/device_protocol.h"

namespace grelm::platform {

// Sends request `code` with `input` and the present bytes of `output` to the device, and on an
// answer puts the device's output bytes into `output` and returns the handler's answer.
// Nothing, with `output` untouched, when the device cannot be opened (no such device name, a
// device folder that is not private to this user, nobody listening) or the exchange breaks
// off. `input` and `output` may be the same memory.
std::optional<DeviceAnswer> device_request(std::string_view device_name, std::uint32_t code,
                                           std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output);

}  // namespace grelm::platform
