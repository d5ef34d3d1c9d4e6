// The two drivers' answers, following their request tables.
#include "tests/grelmcore/drives/fake_driver.h"

#include <algorithm>

#include "facts/byte_order.h"
#include "facts/control_codes.h"

namespace grelm::drives::testing {
namespace {

// Answers driver requests from a map of drives keyed by letter. The served device calls handle,
// which notes the request and then, under one lock, passes it to the request table of the chosen
// platform. Both tables end in the same insert, eject and query helpers, which expect the lock to
// be held already. The public methods take that lock too, so a test can change or read drives
// between requests.
constexpr char kVirtualVendor[] = "Tessal  ";
// Padded to the full 16 bytes of its field in the identify answer; the vendor fills 8 and the
// revision 4.
constexpr char kVirtualProduct[] = "Virtual CDROM   ";
constexpr char kRevision[] = "0001";
constexpr std::uint32_t kErrorValue = 1;

// The letter travels as a 32-bit little-endian number, so 45 00 00 00 in hex is 'E'. A shorter
// buffer gives '\0', which matches no drive added under a real letter.
char letter_at(std::span<const std::uint8_t> buffer) {
  return buffer.size() >= 4 ? static_cast<char>(load_le32(buffer.data())) : '\0';
}

// Pads or cuts to exactly size bytes, so neighbouring fields stay intact; the caller has checked
// that the buffer reaches offset + size.
void put_text(std::span<std::uint8_t> buffer, std::size_t offset, const std::string& text,
              std::size_t size) {
  std::string field = text;
  field.resize(size, ' ');
  std::copy(field.begin(), field.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The NT driver's path: UTF-16 from offset 4 up to the first zero unit, kept as raw units.
std::string nt_path_units(std::span<const std::uint8_t> buffer) {
  std::string units;
  // The bound leaves out an odd last byte, and a path without a zero unit ends with the buffer.
  for (std::size_t offset = 4; offset + 1 < buffer.size(); offset += 2) {
    if (load_le16(&buffer[offset]) == 0) break;
    units.append(reinterpret_cast<const char*>(&buffer[offset]), 2);
  }
  return units;
}

}  // namespace

FakeDriver::FakeDriver(platform::PlatformId platform) : platform_(platform) {
  const char* device =
      platform == platform::PlatformId::WindowsNt ? "\\\\.\\GRELMCD" : "\\\\.\\GRELM98";
  // The callback keeps this, and the members it reads are already initialised when the constructor
  // body runs.
  device_ = std::make_unique<platform::testing::ServedDevice>(
      device, [this](std::uint32_t code, std::span<const std::uint8_t> input,
                     std::span<std::uint8_t> output) {
        return platform::DeviceAnswer{handle(code, input, output), 0};
      });
}

void FakeDriver::add_virtual_drive(char letter) {
  const std::lock_guard lock(mutex_);
  // Adding a letter again replaces its entry, which empties the drive and resets its insert
  // behaviour.
  drives_[letter] = Drive{true, kVirtualVendor, kEmpty, "", InsertBehaviour::Take};
}

void FakeDriver::add_physical_drive(char letter, const std::string& vendor) {
  const std::lock_guard lock(mutex_);
  drives_[letter] = Drive{false, vendor, kEmpty, "", InsertBehaviour::Take};
}

void FakeDriver::set_image_type(char letter, std::uint16_t image_type) {
  const std::lock_guard lock(mutex_);
  // A letter that was never added makes at() throw.
  drives_.at(letter).image_type = image_type;
}

void FakeDriver::set_insert_behaviour(char letter, InsertBehaviour behaviour) {
  const std::lock_guard lock(mutex_);
  drives_.at(letter).insert_behaviour = behaviour;
}

std::uint16_t FakeDriver::image_type(char letter) const {
  const std::lock_guard lock(mutex_);
  return drives_.at(letter).image_type;
}

std::string FakeDriver::inserted_path(char letter) const {
  const std::lock_guard lock(mutex_);
  // Eject clears this path, but after TakeThenLoseIt it remains although the drive reads as empty.
  return drives_.at(letter).image;
}

std::vector<ReceivedRequest> FakeDriver::requests(std::uint32_t code) const {
  const std::lock_guard lock(mutex_);
  std::vector<ReceivedRequest> found;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(found),
               [code](const ReceivedRequest& request) { return request.code == code; });
  return found;
}

std::uint32_t FakeDriver::handle(std::uint32_t code, std::span<const std::uint8_t> input,
                                 std::span<std::uint8_t> output) {
  const std::lock_guard lock(mutex_);
  // Copied before the dispatch, because the answers are written over the output buffer.
  requests_.push_back({code, {input.begin(), input.end()}, {output.begin(), output.end()}});
  if (platform_ == platform::PlatformId::WindowsNt) {
    // The NT table reads its request from the same buffer that it answers in, so the input is not
    // passed on.
    return handle_nt(code, output);
  }
  return handle_win9x(code, input, output);
}

std::uint32_t FakeDriver::handle_win9x(std::uint32_t code, std::span<const std::uint8_t> input,
                                       std::span<std::uint8_t> output) {
  switch (code) {
    case 100:
      if (output.size() >= 2) store_le16(output.data(), 152);
      return 0;
    // Here the letter comes in the output buffer, because the input holds the path.
    case 101:
      // The path as the driver reads it: up to its terminating zero.
      return insert(letter_at(output), reinterpret_cast<const char*>(input.data()));
    case 102:
      return eject(letter_at(input));
    case 103:
      return query(letter_at(input), output);
    case 104: {
      // Looks in the map directly, not through virtual_drive, so that physical drives are
      // identified too.
      const auto drive = drives_.find(letter_at(input));
      if (drive == drives_.end() || output.size() < 40) return 0;
      put_text(output, 4, drive->second.vendor, 8);
      put_text(output, 12, drive->second.is_virtual ? kVirtualProduct : "DVD-ROM", 16);
      put_text(output, 28, kRevision, 4);
      return 40;
    }
    default:
      return code == 0 ? 0 : kErrorValue;
  }
}

std::uint32_t FakeDriver::handle_nt(std::uint32_t code, std::span<std::uint8_t> buffer) {
  switch (code) {
    case 0x22008:
      return insert(letter_at(buffer), nt_path_units(buffer));
    case 0x2200C:
      return eject(letter_at(buffer));
    case 0x22010: {
      Drive* drive = virtual_drive(letter_at(buffer));
      // The finding goes into the buffer at offset 4; the return value is 1 whether or not the
      // drive is virtual.
      if (buffer.size() >= 8) store_le32(&buffer[4], drive != nullptr ? 1 : 0);
      return 1;
    }
    case 0x22014:
      return query(letter_at(buffer), buffer);
    default:
      return kErrorValue;
  }
}

// Null for unknown letters and physical drives alike, which is how insert, eject and query turn
// both away.
FakeDriver::Drive* FakeDriver::virtual_drive(char letter) {
  const auto drive = drives_.find(letter);
  return drive != drives_.end() && drive->second.is_virtual ? &drive->second : nullptr;
}

std::uint32_t FakeDriver::insert(char letter, const std::string& path) {
  Drive* drive = virtual_drive(letter);
  // Returns before any change, so an image that was already in the drive stays.
  if (drive == nullptr || drive->insert_behaviour == InsertBehaviour::Refuse) {
    return kAnswerImageRefused;
  }
  drive->image = path;
  // Each image taken counts as data; a test that wants another type sets it after the insert.
  drive->image_type =
      drive->insert_behaviour == InsertBehaviour::TakeThenLoseIt ? kEmpty : kDataImage;
  return kAnswerDone;
}

std::uint32_t FakeDriver::eject(char letter) {
  Drive* drive = virtual_drive(letter);
  // Ejecting an empty virtual drive still answers 1; only a letter that is not virtual gives 0.
  if (drive == nullptr) return 0;
  drive->image.clear();
  drive->image_type = kEmpty;
  return 1;
}

std::uint32_t FakeDriver::query(char letter, std::span<std::uint8_t> output) {
  const Drive* drive = virtual_drive(letter);
  if (drive == nullptr || output.size() < 810) return 0;
  store_le16(&output[4], drive->image_type);
  if (drive->image_type != kEmpty) {
    // Filled only when an image is in; for an empty drive the bytes from 6 on stay as the caller
    // sent them.
    std::fill(output.begin() + 6, output.end(), 0xA5);
  }
  return 1;
}

}  // namespace grelm::drives::testing
