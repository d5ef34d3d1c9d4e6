// Buffer layouts of the control requests, field by field.
#include "grelmcore/drives/control_requests.h"

#include <algorithm>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "facts/utf16.h"

namespace grelm::drives {
namespace {

// Builds the drivers' request buffers and reads their answers at fixed offsets. Every request
// starts from one template that zeroes the buffer and stores the drive letter, and the insert
// request then adds its path. Going through explicit little-endian loads and stores keeps the
// layout independent of the host's byte order and struct padding.
template <std::size_t N>
std::array<std::uint8_t, N> with_letter(platform::DriveLetter letter) {
  std::array<std::uint8_t, N> buffer{};
  // The letter fills four bytes: 'D' is stored as 44 00 00 00.
  store_le32(buffer.data(), static_cast<std::uint32_t>(letter.upper()));
  return buffer;
}

}  // namespace

LetterBuffer letter_buffer(platform::DriveLetter letter) {
  return with_letter<kLetterBufferSize>(letter);
}

IdentifyBuffer identify_buffer(platform::DriveLetter letter) {
  return with_letter<kIdentifyBufferSize>(letter);
}

QueryBuffer query_buffer(platform::DriveLetter letter) {
  return with_letter<kQueryBufferSize>(letter);
}

NtIsVirtualBuffer nt_is_virtual_buffer(platform::DriveLetter letter) {
  return with_letter<kNtIsVirtualBufferSize>(letter);
}

std::optional<NtInsertBuffer> nt_insert_buffer(platform::DriveLetter letter,
                                               std::string_view path) {
  const std::optional<std::u16string> units = utf16_from_utf8(path);
  // The limit counts UTF-16 units, not characters or bytes: a character beyond U+FFFF takes two.
  // It also bounds the copy below, which makes no check of its own.
  if (!units || units->size() > kNtInsertPathUnits) {
    return std::nullopt;
  }
  NtInsertBuffer buffer = with_letter<kNtInsertBufferSize>(letter);
  const std::vector<std::uint8_t> bytes = utf16_bytes(*units, Utf16Order::LittleEndian);
  // 255 units make 510 bytes; a shorter path leaves the template's zeros behind it.
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + kNtInsertPathOffset);
  return buffer;
}

InsertAnswer insert_answer(const std::optional<platform::DeviceAnswer>& answer) {
  // No answer at all is kept apart from an answer with another result, which means the driver was
  // reached but refused.
  if (!answer) return InsertAnswer::DriverUnreachable;
  return answer->result == kAnswerDone ? InsertAnswer::Accepted : InsertAnswer::Refused;
}

bool identifies_virtual_drive(const IdentifyBuffer& answer) {
  return std::equal(kVirtualDriveVendor.begin(), kVirtualDriveVendor.end(),
                    answer.begin() + kIdentifyVendorOffset);
}

bool nt_answers_virtual(const NtIsVirtualBuffer& answer) {
  return load_le32(&answer[kNtIsVirtualOffset]) != 0;
}

std::uint16_t queried_image_type(const QueryBuffer& answer) {
  return load_le16(&answer[kQueryImageTypeOffset]);
}

}  // namespace grelm::drives
