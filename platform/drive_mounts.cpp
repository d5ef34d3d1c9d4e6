// The host's published CD file system mounts.
#include "platform/drive_mounts.h"

#include <string>

#include "facts/registry_names.h"
#include "platform/registry.h"

namespace grelm::platform {
namespace {

// Keeps one string value per drive letter in the registry, named by the upper-case letter and
// holding the mount point's path. Publishing writes it, unpublishing deletes it and the lookup
// reads it back, all under the same key.
std::string value_name(DriveLetter letter) { return std::string(1, letter.upper()); }

}  // namespace

bool publish_drive_mount(DriveLetter letter, const std::filesystem::path& mount_point) {
  const auto key = RegistryKey::create(Hive::LocalMachine, kDriveMountsKey);
  return mount_point.is_absolute() && key &&
         key->set_string(value_name(letter), mount_point.string());
}

bool unpublish_drive_mount(DriveLetter letter) {
  const auto key = RegistryKey::open(Hive::LocalMachine, kDriveMountsKey);
  return key && key->delete_value(value_name(letter));
}

std::optional<std::filesystem::path> published_drive_mount(DriveLetter letter) {
  const auto key = RegistryKey::open(Hive::LocalMachine, kDriveMountsKey);
  const auto value = key ? key->query_string(value_name(letter)) : std::nullopt;
  // An empty text counts as no mount, so callers never get an empty path.
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace grelm::platform
