// Key tree operations and the name rules shared by the registry and the REGEDIT4 format.
#include "platform/registry_tree.h"

#include <algorithm>
#include <utility>

namespace grelm::platform {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool registry_name_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
  });
}

// Where a subkey of this name is, or would be inserted, in a sorted list of subkeys.
template <typename Subkeys>
auto subkey_position(Subkeys& subkeys, std::string_view name) {
  return std::lower_bound(subkeys.begin(), subkeys.end(), name,
                          [](const RegistryNode& node, std::string_view wanted) {
                            return registry_name_less(node.name(), wanted);
                          });
}

template <typename Values>
auto value_position(Values& values, std::string_view name) {
  return std::find_if(values.begin(), values.end(), [name](const auto& named) {
    return registry_names_equal(named.first, name);
  });
}

bool holds_line_break_or_zero(std::string_view name) {
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

RegistryValue RegistryValue::dword(std::uint32_t number) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>((number >> (8 * i)) & 0xffu);
  }
  return RegistryValue{kRegDword, std::move(bytes)};
}

std::optional<std::uint32_t> RegistryValue::as_dword() const {
  if (type != kRegDword || data.size() != 4) {
    return std::nullopt;
  }
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return number;
}

bool registry_names_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool is_valid_key_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength &&
         name.find('\\') == std::string_view::npos && !holds_line_break_or_zero(name);
}

bool is_valid_value_name(std::string_view name) { return !holds_line_break_or_zero(name); }

std::optional<std::vector<std::string>> split_key_path(std::string_view path) {
  std::vector<std::string> names;
  if (path.empty()) {
    return names;
  }
  for (;;) {
    const std::size_t separator = path.find('\\');
    const std::string_view name = path.substr(0, separator);
    if (!is_valid_key_name(name) || names.size() == kMaxKeyDepth) {
      return std::nullopt;
    }
    names.emplace_back(name);
    if (separator == std::string_view::npos) {
      return names;
    }
    path.remove_prefix(separator + 1);
  }
}

const RegistryNode* RegistryNode::find_subkey(std::string_view name) const {
  const auto position = subkey_position(subkeys_, name);
  return position != subkeys_.end() && registry_names_equal(position->name(), name) ? &*position
                                                                                    : nullptr;
}

RegistryNode* RegistryNode::find_subkey(std::string_view name) {
  return const_cast<RegistryNode*>(std::as_const(*this).find_subkey(name));
}

RegistryNode& RegistryNode::find_or_add_subkey(std::string_view name) {
  if (RegistryNode* existing = find_subkey(name)) {
    return *existing;
  }
  return *subkeys_.insert(subkey_position(subkeys_, name), RegistryNode(std::string(name)));
}

bool RegistryNode::remove_subkey(std::string_view name) {
  const auto position = subkey_position(subkeys_, name);
  if (position == subkeys_.end() || !registry_names_equal(position->name(), name)) {
    return false;
  }
  subkeys_.erase(position);
  return true;
}

const RegistryNode* RegistryNode::find_path(const std::vector<std::string>& names) const {
  const RegistryNode* node = this;
  for (auto name = names.begin(); node != nullptr && name != names.end(); ++name) {
    node = node->find_subkey(*name);
  }
  return node;
}

RegistryNode* RegistryNode::find_path(const std::vector<std::string>& names) {
  return const_cast<RegistryNode*>(std::as_const(*this).find_path(names));
}

RegistryNode& RegistryNode::find_or_add_path(const std::vector<std::string>& names) {
  RegistryNode* node = this;
  for (const std::string& name : names) {
    node = &node->find_or_add_subkey(name);
  }
  return *node;
}

const RegistryValue* RegistryNode::find_value(std::string_view name) const {
  const auto entry = value_position(values_, name);
  return entry != values_.end() ? &entry->second : nullptr;
}

void RegistryNode::set_value(std::string_view name, RegistryValue value) {
  const auto entry = value_position(values_, name);
  if (entry != values_.end()) {
    entry->second = std::move(value);
  } else {
    values_.emplace_back(std::string(name), std::move(value));
  }
}

bool RegistryNode::remove_value(std::string_view name) {
  const auto entry = value_position(values_, name);
  if (entry == values_.end()) {
    return false;
  }
  values_.erase(entry);
  return true;
}

}  // namespace grelm::platform
