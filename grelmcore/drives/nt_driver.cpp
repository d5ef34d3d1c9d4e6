// Requests 0x22008 to 0x22014 of the NT kernel driver.
#include "grelmcore/drives/nt_driver.h"

#include "facts/utf16.h"
#include "grelmcore/drives/control_requests.h"
#include "platform/device_channel.h"

namespace grelm::drives {

// Each method builds a buffer for the letter and hands it to the kernel device as input and output
// at once. The two queries read their answer back from that buffer and turn a failed request into
// nullopt, which keeps it apart from a plain "no".
std::optional<bool> NtDriver::claims(platform::DriveLetter letter) const {
  NtIsVirtualBuffer buffer = nt_is_virtual_buffer(letter);
  if (!platform::device_request(kNtDeviceName, kNtRequestIsVirtual, buffer, buffer)) {
    return std::nullopt;
  }
  return nt_answers_virtual(buffer);
}

InsertAnswer NtDriver::insert(platform::DriveLetter letter, std::string_view path) const {
  // Tested first because an empty nt_insert_buffer result is reported as PathTooLong, whatever its
  // cause.
  if (!utf16_from_utf8(path)) return InsertAnswer::PathNotUtf8;
  std::optional<NtInsertBuffer> buffer = nt_insert_buffer(letter, path);
  if (!buffer) return InsertAnswer::PathTooLong;
  return insert_answer(platform::device_request(kNtDeviceName, kNtRequestInsert, *buffer, *buffer));
}

bool NtDriver::eject(platform::DriveLetter letter) const {
  LetterBuffer buffer = letter_buffer(letter);
  // The buffer is not examined afterwards, so true does not prove the drive is empty.
  return platform::device_request(kNtDeviceName, kNtRequestEject, buffer, buffer).has_value();
}

std::optional<std::uint16_t> NtDriver::query_image_type(platform::DriveLetter letter) const {
  QueryBuffer buffer = query_buffer(letter);
  if (!platform::device_request(kNtDeviceName, kNtRequestQuery, buffer, buffer)) {
    return std::nullopt;
  }
  return queried_image_type(buffer);
}

}  // namespace grelm::drives
