// REGEDIT4 writing: sections in tree order, values in the shortest form that keeps their bytes.
#include "platform/regedit_writer.h"

#include <cstdint>
#include <string_view>

namespace grelm::platform {
namespace {

constexpr std::size_t kMaxLineLength = 80;
constexpr std::string_view kContinuation = "\\\n  ";
constexpr char kHexDigits[] = "0123456789abcdef";

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  out.push_back('"');
}

void append_hex(std::string& out, std::uint32_t number, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(number >> shift) & 0xfu]);
  }
}

// The type number of hex(N): without leading zeros.
void append_type_number(std::string& out, std::uint32_t type) {
  int digits = 1;
  while (digits < 8 && (type >> (4 * digits)) != 0) {
    ++digits;
  }
  append_hex(out, type, digits);
}

// True when the "text" form means exactly these bytes: text, one terminating zero, no line break.
bool has_text_form(const RegistryValue& value) {
  return value.type == kRegString && !value.data.empty() &&
         value.data.find_first_of(std::string_view("\0\r\n", 3)) == value.data.size() - 1;
}

// Comma-separated bytes; line_start is where the current line began in out.
void append_hex_bytes(std::string& out, std::string_view bytes, std::size_t line_start) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool last = i + 1 == bytes.size();
    // "xx," needs room for a continuation backslash after it; the last "xx" does not.
    const std::size_t room_needed = last ? 2 : 4;
    if (out.size() - line_start + room_needed > kMaxLineLength) {
      out.append(kContinuation);
      line_start = out.size() - 2;
    }
    append_hex(out, static_cast<unsigned char>(bytes[i]), 2);
    if (!last) {
      out.push_back(',');
    }
  }
}

void append_value(std::string& out, std::string_view name, const RegistryValue& value) {
  const std::size_t line_start = out.size();
  if (name.empty()) {
    out.push_back('@');
  } else {
    append_quoted(out, name);
  }
  out.push_back('=');
  const std::optional<std::uint32_t> number = value.as_dword();
  if (has_text_form(value)) {
    append_quoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (number) {
    out.append("dword:");
    append_hex(out, *number, 8);
  } else {
    if (value.type == kRegBinary) {
      out.append("hex:");
    } else {
      out.append("hex(");
      append_type_number(out, value.type);
      out.append("):");
    }
    append_hex_bytes(out, value.data, line_start);
  }
  out.push_back('\n');
}

void append_key(std::string& out, const RegistryNode& key, std::string& path, bool is_root) {
  if (!is_root || !key.values().empty()) {
    out.append("[").append(path).append("]\n");
    for (const auto& [name, value] : key.values()) {
      append_value(out, name, value);
    }
    out.push_back('\n');
  }
  for (const RegistryNode& subkey : key.subkeys()) {
    const std::size_t parent_length = path.size();
    path.append("\\").append(subkey.name());
    append_key(out, subkey, path, false);
    path.resize(parent_length);
  }
}

}  // namespace

std::string write_regedit(const RegistryNode& hive_root) {
  std::string out = "REGEDIT4\n\n";
  std::string path = hive_root.name();
  append_key(out, hive_root, path, true);
  return out;
}

}  // namespace grelm::platform
