// A drive letter, 'A' to 'Z', as one small value: made only from valid letters, so a table
// index or a root path built from it never goes astray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace grelm::platform {

class DriveLetter {
 public:
  static constexpr std::size_t kCount = 26;

  // Either case, as paths write it.
  static std::optional<DriveLetter> from_char(char letter);
  // The upper-case letter's ASCII code, as drive letters travel between programs.
  static std::optional<DriveLetter> from_code(std::int32_t code);
  static DriveLetter from_index(std::size_t index);  // index below kCount

  char upper() const { return letter_; }
  std::size_t index() const { return static_cast<std::size_t>(letter_ - 'A'); }
  // "E:\"
  std::string root_path() const;

  bool operator==(const DriveLetter&) const = default;

 private:
  explicit DriveLetter(char upper) : letter_(upper) {}

  char letter_;
};

}  // namespace grelm::platform
