// Registry keys as handles onto hive files: each call is one load or one locked update.
#include "platform/registry.h"

#include <utility>

#include "platform/system_root.h"

namespace grelm::platform {
namespace {

struct HiveLocation {
  std::filesystem::path root;
  HiveFile file;
};

std::optional<HiveLocation> locate_hive(Hive hive) {
  std::filesystem::path root = system_root();
  if (root.empty()) {
    return std::nullopt;
  }
  HiveFile file(hive_path(root, hive), std::string(hive_root_name(hive)));
  return HiveLocation{std::move(root), std::move(file)};
}

// The hive, with its system root's folders made so that it can be written.
std::optional<HiveFile> writable_hive(Hive hive) {
  std::optional<HiveLocation> location = locate_hive(hive);
  if (!location || ensure_system_root(location->root)) {
    return std::nullopt;
  }
  return std::move(location->file);
}

}  // namespace

std::string_view hive_root_name(Hive hive) {
  return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::filesystem::path hive_path(const std::filesystem::path& system_root, Hive hive) {
  return system_root / "WINDOWS" / (hive == Hive::LocalMachine ? "SYSTEM.reg" : "USER.reg");
}

RegistryKey::RegistryKey(HiveFile file, std::vector<std::string> names)
    : file_(std::move(file)), names_(std::move(names)) {}

std::optional<RegistryKey> RegistryKey::open(Hive hive, std::string_view path) {
  std::optional<std::vector<std::string>> names = split_key_path(path);
  std::optional<HiveLocation> location = locate_hive(hive);
  if (!names || !location) {
    return std::nullopt;
  }
  const std::optional<RegistryNode> hive_root = location->file.load();
  if (!hive_root || hive_root->find_path(*names) == nullptr) {
    return std::nullopt;
  }
  return RegistryKey(std::move(location->file), std::move(*names));
}

std::optional<RegistryKey> RegistryKey::create(Hive hive, std::string_view path) {
  std::optional<std::vector<std::string>> names = split_key_path(path);
  if (!names) {
    return std::nullopt;
  }
  std::optional<HiveFile> file = writable_hive(hive);
  const bool stored = file && file->update([&names](RegistryNode& hive_root) {
    hive_root.find_or_add_path(*names);
    return true;
  });
  if (!stored) {
    return std::nullopt;
  }
  return RegistryKey(std::move(*file), std::move(*names));
}

std::optional<RegistryValue> RegistryKey::query_value(std::string_view name) const {
  const std::optional<RegistryNode> hive_root = file_.load();
  const RegistryNode* key = hive_root ? hive_root->find_path(names_) : nullptr;
  const RegistryValue* value = key != nullptr ? key->find_value(name) : nullptr;
  if (value == nullptr) {
    return std::nullopt;
  }
  return *value;
}

std::optional<std::uint32_t> RegistryKey::query_dword(std::string_view name) const {
  const std::optional<RegistryValue> value = query_value(name);
  return value ? value->as_dword() : std::nullopt;
}

std::optional<std::string> RegistryKey::query_string(std::string_view name) const {
  std::optional<RegistryValue> value = query_value(name);
  if (!value || value->type != kRegString) {
    return std::nullopt;
  }
  return std::move(value->data);
}

bool RegistryKey::set_value(std::string_view name, const RegistryValue& value) const {
  if (!is_valid_value_name(name)) {
    return false;
  }
  return file_.update([this, name, &value](RegistryNode& hive_root) {
    RegistryNode* key = hive_root.find_path(names_);
    if (key == nullptr) {
      return false;
    }
    key->set_value(name, value);
    return true;
  });
}

bool RegistryKey::set_dword(std::string_view name, std::uint32_t number) const {
  return set_value(name, RegistryValue::dword(number));
}

bool RegistryKey::set_string(std::string_view name, std::string_view data) const {
  return set_value(name, RegistryValue{kRegString, std::string(data)});
}

bool RegistryKey::delete_value(std::string_view name) const {
  return file_.update([this, name](RegistryNode& hive_root) {
    RegistryNode* key = hive_root.find_path(names_);
    return key != nullptr && key->remove_value(name);
  });
}

bool HiveEdit::set_string(std::string_view key_path, std::string_view name, std::string_view data) {
  const std::optional<std::vector<std::string>> names = split_key_path(key_path);
  if (!names || !is_valid_value_name(name)) {
    return false;
  }
  hive_root_.find_or_add_path(*names).set_value(name, RegistryValue{kRegString, std::string(data)});
  return true;
}

bool HiveEdit::forget_value(std::string_view key_path, std::string_view name) {
  const std::optional<std::vector<std::string>> names = split_key_path(key_path);
  if (!names || !is_valid_value_name(name)) {
    return false;
  }
  if (RegistryNode* key = hive_root_.find_path(*names)) {
    key->remove_value(name);
  }
  return true;
}

bool edit_hive(Hive hive, const std::function<bool(HiveEdit&)>& edit) {
  const std::optional<HiveFile> file = writable_hive(hive);
  return file && file->update([&edit](RegistryNode& hive_root) {
    HiveEdit changes(hive_root);
    return edit(changes);
  });
}

}  // namespace grelm::platform
