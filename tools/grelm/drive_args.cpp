// Parsing drive operands strictly, so a typing slip never names another drive.
#include "tools/grelm/drive_args.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/grelm/args.h"

namespace grelm::cli {

// Turns drive operands into letter codes and counts, and drive classes into words for messages.
// Both parsers demand that the whole word fits and throw UsageError otherwise, so "E:x" and "12x"
// are refused instead of being cut short.
std::int32_t parse_drive_letter(const char* word) {
  const std::string_view text = word;
  const bool letter_only = text.size() == 1;
  const bool with_colon =
      text.size() >= 2 && text[1] == ':' &&
      (text.size() == 2 || (text.size() == 3 && (text[2] == '\\' || text[2] == '/')));
  const char letter = text.empty() ? '\0' : text[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter || !(letter_only || with_colon)) {
    throw UsageError("'" + std::string(text) + "' is not a drive letter");
  }
  // Lower case letters have the higher ASCII codes, so 'e' gives 101 - 97 + 65 = 69, the code of
  // 'E'.
  return letter >= 'a' ? letter - 'a' + 'A' : letter;
}

std::int32_t parse_count(const char* word) {
  std::int32_t count = 0;
  const char* end = word + std::strlen(word);
  const auto [stop, error] = std::from_chars(word, end, count);
  // An empty word or 2147483648 sets error, and trailing characters leave stop short of end. A
  // leading minus is accepted, so "-1" returns -1.
  if (error != std::errc() || stop != end) {
    throw UsageError("'" + std::string(word) + "' is not a number");
  }
  return count;
}

const char* drive_class_name(std::int32_t drive_class) {
  switch (drive_class) {
    case kVirtualDrive:
      return "virtual";
    case kPhysicalCdrom:
      return "CD-ROM";
    case kFreeLetter:
      return "free";
    default:
      return "other";
  }
}

}  // namespace grelm::cli
