// Control requests from the library to the driver, in both personalities.
#include "ios/control_devices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/image_format.h"
#include "facts/read_fully.h"
#include "facts/unique_fd.h"
#include "facts/utf16.h"
#include "ios/host_log.h"
#include "ios/insert_files.h"
#include "platform/drive_letter.h"
#include "platform/mount_table.h"
#include "platform/registry.h"
#include "platform/remembered_images.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::ios {
namespace {

using namespace grelm::drives;

// Passes the library's requests to the port driver and keeps the host's record of inserted images
// in step. Both entry points go through send, which finds the drive letter, refuses an image lying
// on a virtual drive, calls the driver and, after an insert or eject, queries the drive to record
// its image before telling the listener. The NT entry point first recasts its single buffer into
// the driver's form. A letter travels as a 32-bit little-endian number from 'A' to 'Z'; a
// lower-case code or a short buffer gives no letter.
std::optional<char> letter_at(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kLetterBufferSize) return std::nullopt;
  const std::uint32_t code = load_le32(bytes.data());
  if (code < 'A' || code > 'Z') return std::nullopt;
  return static_cast<char>(code);
}

// An insert's path as the driver takes it: every byte of the input.
std::string path_of(std::span<const std::uint8_t> input) {
  return std::string(input.begin(), input.end());
}

// A path as the log shows it: a zero byte, which would end the message there, as "\0".
std::string shown(const std::string& path) {
  std::string text;
  for (const char c : path) text += c == '\0' ? std::string("\\0") : std::string(1, c);
  return text;
}

// When the image open on `fd` was made, from its header's local date and time; nothing when the
// header holds no date. A disc file of another format was made when it was last written.
std::optional<std::int64_t> creation_date_of(int fd) {
  image::HeaderBytes bytes{};
  if (pread_fully(fd, 0, bytes).filled() &&
      image::header_is_valid(bytes, image::VersionRule::Require)) {
    return image::seconds_since_1970(image::decode_header(bytes).date);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtime);
}

// A control request's parameters as W32_DeviceIoControl hands them to the driver.
DiocParams request_params(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& returned) {
  DiocParams params{};
  params.io_control_code = code;
  params.in_buffer = input.empty() ? nullptr : input.data();
  params.in_size = static_cast<std::uint32_t>(input.size());
  params.out_buffer = output.empty() ? nullptr : output.data();
  params.out_size = static_cast<std::uint32_t>(output.size());
  params.bytes_returned = &returned;
  return params;
}

}  // namespace

std::optional<std::string> nt_insert_path(std::span<const std::uint8_t> buffer) {
  // subspan does not check its range, so the caller must have made sure of the buffer's size, as
  // grelmcd_request does.
  std::u16string units = utf16_units(buffer.subspan(kNtInsertPathOffset, 2 * kNtInsertPathUnits),
                                     Utf16Order::LittleEndian);
  // Without a zero, find gives npos and min keeps the full length, so an unterminated path is
  // taken whole.
  units.resize(std::min(units.find(u'\0'), units.size()));
  return utf8_from_utf16(units);
}

std::optional<char> letter_of_request(std::uint32_t code, std::span<const std::uint8_t> input,
                                      std::span<const std::uint8_t> output) {
  switch (code) {
    // An insert's input is taken up by the path, so its letter comes in the output buffer.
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
  std::uint32_t returned = 0;
  DiocParams params = request_params(code, input, output, returned);
  const auto letter = letter_of_request(code, input, output);
  // A request about a letter that is none of the driver's drives changes nothing.
  const bool about_a_drive = letter && is_drive(*letter);
  if (code == kRequestInsert && about_a_drive) {
    std::string refusal;
    return {insert(*letter, path_of(input), params, refusal), returned};
  }
  const std::uint32_t result = supervisor_.device_io_control(driver_, params, letter);
  if (code == kRequestEject && about_a_drive) {
    {
      const std::lock_guard lock(dates_mutex_);
      image_dates_.erase(*letter);
    }
    drive_changed(*letter, {});
  }
  return {result, returned};
}

std::uint32_t ControlDevices::insert(char letter, const std::string& path, DiocParams& params,
                                     std::string& refusal) {
  std::vector<VmmServices::Handed> files = open_files_for_insert(path, refusal);
  if (files.empty()) {
    host_log("refused to insert " + shown(path) + " into " + letter + ": " + refusal);
    // As a refused image does, the insert leaves the drive empty.
    std::uint8_t eject[kLetterBufferSize];
    store_le32(eject, static_cast<std::uint8_t>(letter));
    send(kRequestEject, eject, {});
    return kAnswerImageRefused;
  }
  const std::optional<std::int64_t> made = creation_date_of(files.front().file.get());
  std::uint32_t result = 0;
  {
    const VmmServices::HandedFile handed = supervisor_.vmm().hand_over(std::move(files));
    result = supervisor_.device_io_control(driver_, params, letter);
  }
  {
    const std::lock_guard lock(dates_mutex_);
    if (result == kAnswerDone && made) {
      image_dates_[letter] = *made;
    } else {
      image_dates_.erase(letter);
    }
  }
  // The driver answers an error for every insert that leaves the drive empty.
  drive_changed(letter, result == kAnswerDone ? path : std::string());
  return result;
}

std::optional<std::int64_t> ControlDevices::image_date(char letter) const {
  const std::lock_guard lock(dates_mutex_);
  const auto found = image_dates_.find(letter);
  if (found == image_dates_.end()) return std::nullopt;
  return found->second;
}

bool ControlDevices::is_drive(char letter) const {
  return std::any_of(driver_.dcbs.begin(), driver_.dcbs.end(), [letter](const Dcb* dcb) {
    return IoSupervisor::state_of(dcb).letter == letter;
  });
}

void ControlDevices::drive_changed(char letter, const std::string& image) {
  note_image(letter, image);
  if (media_changed_) media_changed_(letter);
}

void ControlDevices::note_image(char letter, const std::string& image) {
  const auto drive = platform::DriveLetter::from_char(letter);
  if (!drive) return;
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

std::optional<std::string> ControlDevices::insert_image(char letter, const std::string& path) {
  if (!is_drive(letter)) return "it is none of the driver's drives";
  // As the library sends it: the path's bytes, their count telling its length.
  const std::vector<std::uint8_t> input(path.begin(), path.end());
  std::array<std::uint8_t, kLetterBufferSize> output{};
  store_le32(output.data(), static_cast<std::uint8_t>(letter));
  std::uint32_t returned = 0;
  DiocParams params = request_params(kRequestInsert, input, output, returned);
  std::string refusal;
  if (insert(letter, path, params, refusal) == kAnswerDone) return std::nullopt;
  if (refusal.empty()) return "the driver refused the image";
  return refusal;
}

platform::DeviceAnswer ControlDevices::grelmcd_request(std::uint32_t code,
                                                       std::span<std::uint8_t> buffer) {
  const auto letter = letter_at(buffer);
  switch (code) {
    case kNtRequestInsert: {
      // The size is checked before nt_insert_path cuts its fixed range out of the buffer.
      if (buffer.size() < kNtInsertBufferSize || !letter) return {kAnswerImageRefused, 0};
      const std::optional<std::string> path = nt_insert_path(buffer);
      if (!path) {
        host_log(std::string("refused to insert into ") + *letter +
                 ": the path holds an unpaired UTF-16 surrogate, which names no file");
        return {kAnswerImageRefused, 0};
      }
      // The driver's insert looks for the letter in its output, so the path becomes the input and
      // the letter gets a small buffer of its own.
      std::uint8_t letter_out[kLetterBufferSize];
      store_le32(letter_out, static_cast<std::uint8_t>(*letter));
      // The answer says whether the drive took the image; the buffer is not written.
      const platform::DeviceAnswer answer =
          send(kRequestInsert, {reinterpret_cast<const std::uint8_t*>(path->c_str()), path->size()},
               letter_out);
      return {answer.result, 0};
    }
    case kNtRequestEject:
      // A letter exists only when letter_at found at least kLetterBufferSize bytes, which makes
      // first() valid here.
      return letter ? send(kRequestEject, buffer.first(kLetterBufferSize), {})
                    : platform::DeviceAnswer{};
    case kNtRequestIsVirtual: {
      if (buffer.size() < kNtIsVirtualBufferSize) return {};
      // The identify request works on a local buffer, as input and output at once, so the caller's
      // buffer receives nothing but the verdict.
      std::uint8_t identify[kIdentifyBufferSize] = {};
      std::memcpy(identify, buffer.data(), kLetterBufferSize);
      send(kRequestIdentify, identify, identify);
      // Without a valid letter the verdict is 0, whatever the identify buffer holds.
      const bool is_virtual =
          letter && std::memcmp(&identify[kIdentifyVendorOffset], kVirtualDriveVendor.data(),
                                kVirtualDriveVendor.size()) == 0;
      store_le32(&buffer[kNtIsVirtualOffset], is_virtual ? 1 : 0);
      return {};
    }
    case kNtRequestQuery: {
      if (buffer.size() < kQueryBufferSize) return {};
      // Input and output would otherwise be the same memory, and a driver that fills its output
      // early would overwrite the letter before reading it.
      const std::vector<std::uint8_t> input(buffer.begin(), buffer.begin() + kQueryBufferSize);
      return send(kRequestQuery, input, buffer.first(kQueryBufferSize));
    }
    default:
      return {kAnswerUnknownRequest, 0};
  }
}

}  // namespace grelm::ios
