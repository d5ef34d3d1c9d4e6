// The in-memory form of one registry hive: a tree of keys holding typed values.
//
// Key and value names compare case-insensitively (ASCII only) and keep the case they were
// created with. Subkeys are kept sorted so that a written hive does not depend on the order in
// which keys were created; values keep their creation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grelm::platform {

// Value types, numbered as the registry numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// A value's type and its exact bytes; a string's length is the length of its bytes.
struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::string data;

  static RegistryValue dword(std::uint32_t number);
  // The bytes of a REG_DWORD value (four, little-endian), or nothing for any other value.
  std::optional<std::uint32_t> as_dword() const;

  bool operator==(const RegistryValue&) const = default;
};

bool registry_names_equal(std::string_view a, std::string_view b);

// Limits as the registry sets them; the depth limit also bounds recursion over a tree.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

// A key name has 1 to kMaxKeyNameLength bytes and holds no backslash, zero byte, CR or LF.
bool is_valid_key_name(std::string_view name);
// A value name may be empty (the key's default value) and holds no zero byte, CR or LF.
bool is_valid_value_name(std::string_view name);

// Splits "Software\Tessal\GrelmCD" into its key names; "" is the hive's root key itself.
// Fails when a name is invalid, which includes empty names from doubled or outer backslashes, or
// when the path is deeper than kMaxKeyDepth.
std::optional<std::vector<std::string>> split_key_path(std::string_view path);

class RegistryNode {
 public:
  explicit RegistryNode(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<RegistryNode>& subkeys() const { return subkeys_; }
  const std::vector<std::pair<std::string, RegistryValue>>& values() const { return values_; }

  // Pointers returned here stay valid until a subkey of the same node is added or removed.
  RegistryNode* find_subkey(std::string_view name);
  const RegistryNode* find_subkey(std::string_view name) const;
  RegistryNode& find_or_add_subkey(std::string_view name);
  bool remove_subkey(std::string_view name);

  // Walks down the given key names; find_or_add_path creates the missing ones.
  RegistryNode* find_path(const std::vector<std::string>& names);
  const RegistryNode* find_path(const std::vector<std::string>& names) const;
  RegistryNode& find_or_add_path(const std::vector<std::string>& names);

  const RegistryValue* find_value(std::string_view name) const;
  // Replacing a value keeps the case of the name it was first set with.
  void set_value(std::string_view name, RegistryValue value);
  bool remove_value(std::string_view name);

 private:
  std::string name_;
  std::vector<RegistryNode> subkeys_;
  std::vector<std::pair<std::string, RegistryValue>> values_;
};

}  // namespace grelm::platform
