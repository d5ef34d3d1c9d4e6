// Control requests from the library to the driver, in both personalities.
#include "ios/control_devices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/utf16.h"
#include "ios/host_log.h"
#include "platform/drive_letter.h"
#include "platform/mount_table.h"
#include "platform/registry.h"
#include "platform/remembered_images.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::ios {
namespace {

using namespace grelm::drives;

std::optional<char> letter_at(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kLetterBufferSize) return std::nullopt;
  const std::uint32_t code = load_le32(bytes.data());
  if (code < 'A' || code > 'Z') return std::nullopt;
  return static_cast<char>(code);
}

// An insert's path: its bytes up to the first zero.
std::string path_of(std::span<const std::uint8_t> input) {
  const auto end = std::find(input.begin(), input.end(), 0);
  return std::string(input.begin(), end);
}

// Asked before the drive is locked: finding out looks the path up, maybe on that very drive.
bool image_on_a_drive(std::span<const std::uint8_t> input) {
  const std::string path = path_of(input);
  return !path.empty() && platform::lies_on_virtual_drive(path);
}

}  // namespace

std::optional<std::string> nt_insert_path(std::span<const std::uint8_t> buffer) {
  std::u16string units = utf16_units(buffer.subspan(kNtInsertPathOffset, 2 * kNtInsertPathUnits),
                                     Utf16Order::LittleEndian);
  units.resize(std::min(units.find(u'\0'), units.size()));
  return utf8_from_utf16(units);
}

std::optional<char> letter_of_request(std::uint32_t code, std::span<const std::uint8_t> input,
                                      std::span<const std::uint8_t> output) {
  switch (code) {
    case kRequestInsert:
      return letter_at(output);
    case kRequestEject:
    case kRequestQuery:
    case kRequestIdentify:
    case kRequestReadSector:
    case kRequestReadRaw:
      return letter_at(input);
    default:
      return std::nullopt;
  }
}

platform::DeviceAnswer ControlDevices::send(std::uint32_t code, std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) {
  DiocParams params{};
  std::uint32_t returned = 0;
  params.io_control_code = code;
  params.in_buffer = input.empty() ? nullptr : input.data();
  params.in_size = static_cast<std::uint32_t>(input.size());
  params.out_buffer = output.empty() ? nullptr : output.data();
  params.out_size = static_cast<std::uint32_t>(output.size());
  params.bytes_returned = &returned;
  const auto letter = letter_of_request(code, input, output);
  if (code == kRequestInsert && letter && image_on_a_drive(input)) {
    // Opening it would need a drive's own file system while the drive is held for the insert.
    host_log(std::string("refused to insert ") + path_of(input) + " into " + *letter +
             ": the image lies on a drive of this host; copy it to a disk first");
    std::uint8_t eject[kLetterBufferSize];
    store_le32(eject, static_cast<std::uint8_t>(*letter));
    send(kRequestEject, eject, {});
    return {kAnswerImageRefused, 0};
  }
  const std::uint32_t result = supervisor_.device_io_control(driver_, params, letter);
  if ((code == kRequestInsert || code == kRequestEject) && letter) {
    note_image(*letter, code, input);
    if (media_changed_) media_changed_(*letter);
  }
  return {result, returned};
}

void ControlDevices::note_image(char letter, std::uint32_t code,
                                std::span<const std::uint8_t> path) {
  const auto drive = platform::DriveLetter::from_char(letter);
  if (!drive) return;
  // What the drive holds now: a refused insert leaves it empty.
  std::uint8_t query[kQueryBufferSize] = {};
  store_le32(query, static_cast<std::uint8_t>(letter));
  std::uint8_t answer[kQueryBufferSize];
  std::memcpy(answer, query, sizeof(answer));
  DiocParams params{};
  params.io_control_code = kRequestQuery;
  params.in_buffer = query;
  params.in_size = sizeof(query);
  params.out_buffer = answer;
  params.out_size = sizeof(answer);
  supervisor_.device_io_control(driver_, params, letter);
  const bool filled = load_le16(&answer[kQueryImageTypeOffset]) != kEmptyDriveImageType;
  const std::string image =
      code == kRequestInsert && filled ? std::string(path.begin(), path.end()) : std::string();
  // What the drive holds is what it gets again when the host next starts; one update of the hive
  // notes both.
  const bool noted =
      platform::edit_hive(platform::Hive::LocalMachine, [&](platform::HiveEdit& edit) {
        return platform::note_inserted_image(edit, *drive, image) &&
               platform::remember_image(edit, *drive, image);
      });
  if (!noted) {
    host_log(std::string("could not note in the registry what ") + letter + ": holds");
  }
}

platform::DeviceAnswer ControlDevices::grelm98_request(std::uint32_t code,
                                                       std::span<const std::uint8_t> input,
                                                       std::span<std::uint8_t> output) {
  return send(code, input, output);
}

platform::DeviceAnswer ControlDevices::grelmcd_request(std::uint32_t code,
                                                       std::span<std::uint8_t> buffer) {
  const auto letter = letter_at(buffer);
  switch (code) {
    case kNtRequestInsert: {
      if (buffer.size() < kNtInsertBufferSize || !letter) return {kAnswerImageRefused, 0};
      const std::optional<std::string> path = nt_insert_path(buffer);
      if (!path) {
        host_log(std::string("refused to insert into ") + *letter +
                 ": the path holds an unpaired UTF-16 surrogate, which names no file");
        return {kAnswerImageRefused, 0};
      }
      std::uint8_t letter_out[kLetterBufferSize];
      store_le32(letter_out, static_cast<std::uint8_t>(*letter));
      // The answer says whether the drive took the image; the buffer is not written.
      const platform::DeviceAnswer answer =
          send(kRequestInsert, {reinterpret_cast<const std::uint8_t*>(path->c_str()), path->size()},
               letter_out);
      return {answer.result, 0};
    }
    case kNtRequestEject:
      return letter ? send(kRequestEject, buffer.first(kLetterBufferSize), {})
                    : platform::DeviceAnswer{};
    case kNtRequestIsVirtual: {
      if (buffer.size() < kNtIsVirtualBufferSize) return {};
      std::uint8_t identify[kIdentifyBufferSize] = {};
      std::memcpy(identify, buffer.data(), kLetterBufferSize);
      send(kRequestIdentify, identify, identify);
      const bool is_virtual =
          letter && std::memcmp(&identify[kIdentifyVendorOffset], kVirtualDriveVendor.data(),
                                kVirtualDriveVendor.size()) == 0;
      store_le32(&buffer[kNtIsVirtualOffset], is_virtual ? 1 : 0);
      return {};
    }
    case kNtRequestQuery: {
      if (buffer.size() < kQueryBufferSize) return {};
      const std::vector<std::uint8_t> input(buffer.begin(), buffer.begin() + kQueryBufferSize);
      return send(kRequestQuery, input, buffer.first(kQueryBufferSize));
    }
    default:
      return {kAnswerUnknownRequest, 0};
  }
}

}  // namespace grelm::ios
