// The Settings dialog's rules.
#include "grelmdesk/dialogs/settings_rules.h"

#include <charconv>

#include "grelmdesk/shell/profile_settings.h"

namespace grelmdesk {
namespace {

// Keeps the Settings dialog's drive count, path and OK state, and turns the number's text into an
// integer. Typing, stepping and choosing a folder each enable OK, while validation_error() and
// accept() judge the final texts and change nothing. integer_of() yields nothing for blank text,
// trailing characters or a value too large for int, and it skips a leading plus by hand because
// std::from_chars does not take one.
std::optional<int> integer_of(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) {
    return std::nullopt;
  }
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  if (*begin == '+') {
    ++begin;
  }
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

SettingsRules::SettingsRules(int drives_found, const std::string& default_folder)
    : drives_found_(drives_found),
      drives_wanted_(drives_found),
      path_(with_trailing_separator(default_folder)) {}

void SettingsRules::maximum_known(int maximum) {
  maximum_ = maximum;
  waiting_ = false;
}

void SettingsRules::text_changed(const std::string& number_text, const std::string& path_text) {
  // Text that is no integer leaves the last count in place, while the path is taken as typed.
  if (const std::optional<int> number = integer_of(number_text)) {
    drives_wanted_ = *number;
  }
  path_ = path_text;
  ok_enabled_ = true;
}

void SettingsRules::step(int direction) {
  if (waiting_) {
    return;
  }
  drives_wanted_ += direction;
  if (drives_wanted_ == 0) {
    drives_wanted_ = 1;
  }
  if (drives_wanted_ > maximum_) {
    drives_wanted_ = maximum_;
  }
  ok_enabled_ = true;
}

void SettingsRules::folder_chosen(const std::string& folder) {
  path_ = folder;
  ok_enabled_ = true;
}

std::optional<std::string> SettingsRules::validation_error(const std::string& number_text) const {
  const std::optional<int> number = integer_of(number_text);
  if (!number) {
    return "Please enter an integer.";
  }
  if (*number < 1 || *number > maximum_) {
    return "Please enter an integer between 1 and " + std::to_string(maximum_) + ".";
  }
  return std::nullopt;
}

SettingsRules::Outcome SettingsRules::accept(const std::string& number_text,
                                             const std::string& path_text) const {
  // With 3 drives found at start, "3" asks for no restart and "4" does.
  const int wanted = integer_of(number_text).value_or(drives_wanted_);
  return Outcome{wanted, without_trailing_separator(path_text), wanted != drives_found_};
}

}  // namespace grelmdesk
