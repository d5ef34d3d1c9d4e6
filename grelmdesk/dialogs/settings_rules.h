// The Settings dialog's state and rules, without windows: the wait for the maximum, the up-down
// steps, the validation of the number on OK, and what OK does with the drive count and the
// default folder.
#pragma once

#include <optional>
#include <string>

namespace grelmdesk {

class SettingsRules {
 public:
  // The maximum comes later from the drives; until then the number stays and OK is off.
  SettingsRules(int drives_found, const std::string& default_folder);
  void maximum_known(int maximum);

  bool waiting() const { return waiting_; }
  int drives_wanted() const { return drives_wanted_; }
  const std::string& path() const { return path_; }
  bool ok_enabled() const { return ok_enabled_ && !waiting_; }

  // A change in either field; what is typed is taken into the state, so the arrows step on from
  // a typed number and a typed path survives an arrow click or a folder choice's redisplay.
  void text_changed(const std::string& number_text, const std::string& path_text);
  // +1 for the up arrow, -1 for the down arrow; the result stays within 1..maximum. Nothing
  // while waiting.
  void step(int direction);
  void folder_chosen(const std::string& folder);

  // The framework's validation message for the number field's text, nothing when it passes; once
  // the maximum is known.
  std::optional<std::string> validation_error(const std::string& number_text) const;

  struct Outcome {
    int drives_wanted;
    std::string default_folder;  // without one trailing separator
    bool ask_restart;            // the number differs from the count found at start
  };
  // For texts that passed validation.
  Outcome accept(const std::string& number_text, const std::string& path_text) const;

 private:
  int drives_found_;
  int drives_wanted_;
  std::string path_;
  int maximum_ = 0;
  bool waiting_ = true;
  bool ok_enabled_ = false;
};

}  // namespace grelmdesk
