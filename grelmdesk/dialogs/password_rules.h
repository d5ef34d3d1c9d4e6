// The enabling and acceptance rules of the two password dialogs, without windows.
#pragma once

#include <string>

namespace grelmdesk {

// New password: OK is enabled exactly when both entries are non-empty, and accepted only when
// they are equal, letter case included.
struct NewPasswordRules {
  std::string password;
  std::string confirmation;

  bool ok_enabled() const { return !password.empty() && !confirmation.empty(); }
  bool accepted() const { return ok_enabled() && password == confirmation; }
};

// Password prompt: OK is enabled exactly when the entry is non-empty.
struct PasswordPromptRules {
  std::string password;

  bool ok_enabled() const { return !password.empty(); }
};

}  // namespace grelmdesk
