// The registry that the played Windows machine's programs see: keys holding typed values in
// two hives, each stored as a REGEDIT4 file in the system root:
//   HKEY_LOCAL_MACHINE   <system root>/WINDOWS/SYSTEM.reg
//   HKEY_CURRENT_USER    <system root>/WINDOWS/USER.reg
// Nothing is cached: every query reads the hive file, and every change re-reads, changes and
// replaces it under the hive's lock, so processes sharing a system root see each other's writes
// and never lose them. Key paths separate key names with backslashes
// ("Software\Tessal\GrelmCD"); "" is the hive's root key. Key and value names compare
// case-insensitively (ASCII) and keep the case they were created with; the value name "" is
// the key's default value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hive_file.h"
#include "platform/registry_tree.h"

namespace grelm::platform {

enum class Hive { LocalMachine, CurrentUser };

std::string_view hive_root_name(Hive hive);
std::filesystem::path hive_path(const std::filesystem::path& system_root, Hive hive);

// A handle to one key in the hive of the system root current when it was opened.
class RegistryKey {
 public:
  // Fails when the key does not exist or its hive cannot be read.
  static std::optional<RegistryKey> open(Hive hive, std::string_view path);
  // Creates the key and its missing parents, and the system root's folders if needed. Fails
  // when the path is invalid or the hive cannot be written.
  static std::optional<RegistryKey> create(Hive hive, std::string_view path);

  // Each query fails when the key or value is missing; the typed ones also when the value has
  // another type.
  std::optional<RegistryValue> query_value(std::string_view name) const;
  std::optional<std::uint32_t> query_dword(std::string_view name) const;
  // The REG_SZ bytes exactly as stored, with the length they were stored with.
  std::optional<std::string> query_string(std::string_view name) const;

  // Each change fails when the key has been deleted meanwhile, the name is invalid, or the
  // hive cannot be written.
  bool set_value(std::string_view name, const RegistryValue& value) const;
  bool set_dword(std::string_view name, std::uint32_t number) const;
  // Stores REG_SZ with exactly these bytes: a terminating zero is kept only when data ends
  // with one.
  bool set_string(std::string_view name, std::string_view data) const;
  // Fails as well when the value does not exist.
  bool delete_value(std::string_view name) const;

 private:
  RegistryKey(HiveFile file, std::vector<std::string> names);

  HiveFile file_;
  std::vector<std::string> names_;
};

// Changes to a hive in memory, made inside edit_hive. Each fails when the key path or value name
// is invalid.
class HiveEdit {
 public:
  explicit HiveEdit(RegistryNode& hive_root) : hive_root_(hive_root) {}

  // Stores REG_SZ with exactly these bytes, making the key and its parents when missing.
  bool set_string(std::string_view key_path, std::string_view name, std::string_view data);
  // Removes the value; true as well when the key or the value does not exist.
  bool forget_value(std::string_view key_path, std::string_view name);

 private:
  RegistryNode& hive_root_;
};

// Makes all of edit's changes in one locked update of the hive (creating the system root's
// folders if needed), or none of them. False when edit returns false or the hive cannot be read
// or written.
bool edit_hive(Hive hive, const std::function<bool(HiveEdit&)>& edit);

}  // namespace grelm::platform
