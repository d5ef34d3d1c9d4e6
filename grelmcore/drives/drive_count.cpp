// gm_maximum and gm_need: how many virtual drives can exist, and the number (9x) or the letters
// (NT) that the driver takes at its next start.
#include <optional>
#include <string>
#include <string_view>

#include "facts/registry_names.h"
#include "grelmcore/drives/drive_class.h"
#include "grelmcore/drives/library_platform.h"
#include "grelmcore/grelmcore.h"
#include "platform/registry.h"

namespace grelm::drives {
namespace {

constexpr std::int32_t kMostDrives = 23;
constexpr char kFirstUsableLetter = 'C';
constexpr char kLastLetter = 'Z';

bool can_hold_virtual_drive(std::int32_t letter) {
  const DriveClass drive_class = classify_drive(letter);
  return drive_class == DriveClass::Free || drive_class == DriveClass::Virtual;
}

std::optional<platform::RegistryKey> open_or_create_machine_key(std::string_view path) {
  std::optional<platform::RegistryKey> key =
      platform::RegistryKey::open(platform::Hive::LocalMachine, path);
  return key ? key : platform::RegistryKey::create(platform::Hive::LocalMachine, path);
}

// The lowest `count` letters that are free or virtual drives, in ascending order.
std::string eligible_letters(std::int32_t count) {
  std::string letters;
  for (char letter = kFirstUsableLetter;
       letter <= kLastLetter && letters.size() < static_cast<std::size_t>(count); ++letter) {
    if (can_hold_virtual_drive(letter)) {
      letters.push_back(letter);
    }
  }
  return letters;
}

bool store_drive_count(std::int32_t count) {
  if (library_platform() == platform::PlatformId::WindowsNt) {
    const std::optional<platform::RegistryKey> key =
        open_or_create_machine_key(platform::kNtDriverParametersKey);
    // The letters alone, without a terminating zero.
    return key && key->set_string(platform::kAssignedLettersValue, eligible_letters(count));
  }
  const std::optional<platform::RegistryKey> key =
      open_or_create_machine_key(platform::kDriverSettingsKey);
  return key && key->set_dword(platform::kDrivesWantedValue, static_cast<std::uint32_t>(count));
}

}  // namespace
}  // namespace grelm::drives

int32_t gm_maximum(void) {
  int32_t count = 0;
  for (char letter = grelm::drives::kFirstUsableLetter; letter <= grelm::drives::kLastLetter;
       ++letter) {
    count += grelm::drives::can_hold_virtual_drive(letter) ? 1 : 0;
  }
  return count;
}

int32_t gm_need(int32_t count) {
  if (count < 1 || count > grelm::drives::kMostDrives || gm_maximum() < count) {
    return 0;
  }
  return grelm::drives::store_drive_count(count) ? 1 : 0;
}
