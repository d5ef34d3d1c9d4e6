// Requests 101 to 104 of the 9x port driver.
#include "grelmcore/drives/win9x_driver.h"

#include <span>

#include "grelmcore/drives/control_requests.h"
#include "platform/device_channel.h"

namespace grelm::drives {
namespace {

// Sends each drive operation to the 9x port driver as one device request, with buffers that differ
// by request. Identify and query reuse one buffer for input and output, and nullopt means the
// request failed. This helper views the path's bytes without copying, so the text must outlive the
// request.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<bool> Win9xDriver::claims(platform::DriveLetter letter) const {
  IdentifyBuffer buffer = identify_buffer(letter);
  if (!platform::device_request(kWin9xDeviceName, kRequestIdentify, buffer, buffer)) {
    return std::nullopt;
  }
  return identifies_virtual_drive(buffer);
}

InsertAnswer Win9xDriver::insert(platform::DriveLetter letter, std::string_view path) const {
  // Not const, unlike the buffer in eject, because it is passed as the output buffer.
  LetterBuffer drive = letter_buffer(letter);
  return insert_answer(
      platform::device_request(kWin9xDeviceName, kRequestInsert, bytes_of(path), drive));
}

bool Win9xDriver::eject(platform::DriveLetter letter) const {
  const LetterBuffer drive = letter_buffer(letter);
  // Eject expects no reply, so the output is empty and only the request's success is reported.
  return platform::device_request(kWin9xDeviceName, kRequestEject, drive, {}).has_value();
}

std::optional<std::uint16_t> Win9xDriver::query_image_type(platform::DriveLetter letter) const {
  QueryBuffer buffer = query_buffer(letter);
  if (!platform::device_request(kWin9xDeviceName, kRequestQuery, buffer, buffer)) {
    return std::nullopt;
  }
  return queried_image_type(buffer);
}

}  // namespace grelm::drives
