// Validation of drive letters at the points where they come in.
#include "platform/drive_letter.h"

namespace grelm::platform {

// Makes drive letters from characters, codes and indexes: lower case is raised first, and the
// range check in from_code turns away whatever is not a letter.
std::optional<DriveLetter> DriveLetter::from_char(char letter) {
  if (letter >= 'a' && letter <= 'z') {
    return DriveLetter(static_cast<char>(letter - 'a' + 'A'));
  }
  return from_code(letter);
}

std::optional<DriveLetter> DriveLetter::from_code(std::int32_t code) {
  if (code < 'A' || code > 'Z') {
    return std::nullopt;
  }
  return DriveLetter(static_cast<char>(code));
}

DriveLetter DriveLetter::from_index(std::size_t index) {
  // The remainder keeps the result within 'A' to 'Z': 3 gives 'D', and 26 wraps round to 'A'.
  return DriveLetter(static_cast<char>('A' + index % kCount));
}

std::string DriveLetter::root_path() const { return {letter_, ':', '\\'}; }

}  // namespace grelm::platform
