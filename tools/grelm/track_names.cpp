// Expanding a track name template.
#include "tools/grelm/track_names.h"

#include <string_view>

namespace grelm::cli {
namespace {

constexpr std::string_view kUnsafe = "/\\:*?\"<>|";

std::string padded(int number, int count) {
  std::string digits = std::to_string(number);
  const std::size_t width = count >= 100 ? 3 : 2;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string safe(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos) c = '_';
  }
  return name;
}

}  // namespace

std::string track_file_name(std::string_view pattern, int number, int count, std::string_view title,
                            std::string_view extension) {
  const std::string shown_title =
      title.empty() ? "Track " + std::to_string(number) : std::string(title);
  std::string name;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      name += pattern[at];
      continue;
    }
    const char field = pattern[++at];
    if (field == 'n') {
      name += padded(number, count);
    } else if (field == 't') {
      name += shown_title;
    } else if (field == '%') {
      name += '%';
    } else {
      name += '%';
      name += field;
    }
  }
  name = safe(std::move(name));
  if (name.empty() || name == "." || name == "..") name = padded(number, count);
  return name + "." + std::string(extension);
}

}  // namespace grelm::cli
