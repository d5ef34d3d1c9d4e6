// Services as registry keys, each change one locked update of the machine hive.
#include "platform/nt_services.h"

#include <functional>
#include <optional>
#include <vector>

#include "platform/hive_location.h"

namespace grelm::platform {
namespace {

// Keeps service entries as keys of the machine hive and tells whether one is present. Each call
// turns a service name into the list of key names leading to its key. The changing calls hand a
// callback to update_service, which runs it inside one HiveFile::update, while service_exists
// loads the hive and only reads. The Type value alone decides whether a key counts as a service,
// so a key left with nothing but Parameters reads as absent and can be created again.
constexpr std::string_view kServicesKey = "System\\CurrentControlSet\\Services";
constexpr std::string_view kParametersKey = "Parameters";
constexpr std::string_view kTypeValue = "Type";

// The checked name goes in as one element after the split constant path: "Foo" gives System,
// CurrentControlSet, Services, Foo.
std::optional<std::vector<std::string>> service_key_names(std::string_view name) {
  if (!is_valid_key_name(name)) {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> names = split_key_path(kServicesKey);
  names->emplace_back(name);
  return names;
}

// Runs `change` on the machine hive with the service's key names; false when the name is
// invalid, the hive cannot be written or `change` refuses.
bool update_service(
    std::string_view name,
    const std::function<bool(RegistryNode&, const std::vector<std::string>&)>& change) {
  const std::optional<std::vector<std::string>> names = service_key_names(name);
  const std::optional<HiveFile> hive = writable_hive_file(Hive::LocalMachine);
  // The order of the tests matters: the lambda dereferences names, so names must be checked before
  // update runs.
  return names && hive &&
         hive->update([&](RegistryNode& hive_root) { return change(hive_root, *names); });
}

RegistryValue string_value(std::uint32_t type, std::string_view text) {
  RegistryValue value{type, std::string(text)};
  // The terminating zero is part of the stored data, so an empty text is stored as one zero byte.
  value.data.push_back('\0');
  return value;
}

bool is_service(const RegistryNode* key) {
  return key != nullptr && key->find_value(kTypeValue) != nullptr;
}

}  // namespace

bool service_exists(std::string_view name) {
  const std::optional<std::vector<std::string>> names = service_key_names(name);
  const std::optional<HiveFile> hive_file = current_hive_file(Hive::LocalMachine);
  const std::optional<RegistryNode> hive = names && hive_file ? hive_file->load() : std::nullopt;
  return hive && is_service(hive->find_path(*names));
}

bool create_service(const ServiceConfig& config) {
  return update_service(
      config.name, [&config](RegistryNode& hive_root, const std::vector<std::string>& names) {
        RegistryNode& key = hive_root.find_or_add_path(names);
        // A key without a Type, such as one that delete_service left with its Parameters, is taken
        // over here and keeps its subkeys.
        if (is_service(&key)) {
          return false;
        }
        key.set_value(kTypeValue, RegistryValue::dword(config.type));
        key.set_value("Start", RegistryValue::dword(config.start));
        key.set_value("ErrorControl", RegistryValue::dword(config.error_control));
        key.set_value("ImagePath", string_value(kRegExpandString, config.image_path));
        key.set_value("Group", string_value(kRegString, config.load_order_group));
        key.set_value("DisplayName", string_value(kRegString, config.display_name));
        return true;
      });
}

bool delete_service(std::string_view name) {
  return update_service(name, [](RegistryNode& hive_root, const std::vector<std::string>& names) {
    RegistryNode* key = hive_root.find_path(names);
    if (!is_service(key)) {
      return false;
    }
    if (key->find_subkey(kParametersKey) == nullptr) {
      // names ends with the service's own name, so dropping the last element gives the Services
      // key, which must exist because key was found below it.
      const std::vector<std::string> parent(names.begin(), names.end() - 1);
      return hive_root.find_path(parent)->remove_subkey(names.back());
    }
    // Removal changes the list, so the loop takes the front value afresh each time, with its name
    // copied before the entry holding it goes away.
    while (!key->values().empty()) {
      const std::string value_name = key->values().front().first;
      key->remove_value(value_name);
    }
    // The names are collected first because removing subkeys during the walk would change the list
    // being walked.
    std::vector<std::string> other_subkeys;
    for (const RegistryNode& subkey : key->subkeys()) {
      if (!registry_names_equal(subkey.name(), kParametersKey)) {
        other_subkeys.push_back(subkey.name());
      }
    }
    for (const std::string& subkey_name : other_subkeys) {
      key->remove_subkey(subkey_name);
    }
    return true;
  });
}

}  // namespace grelm::platform
