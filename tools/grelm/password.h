// Reading a password without ever taking it from the command line, where other users can see
// it: a prompt without echo on a terminal, otherwise one line of standard input.
#pragma once

#include <optional>
#include <string>

namespace grelm::cli {

enum class PasswordUse {
  NewImage,  // asked twice on a terminal; both must match
  Existing,
};

// The password, or nothing (after an error message) when none could be read or the two entries
// differ.
std::optional<std::string> read_password(PasswordUse use);

}  // namespace grelm::cli
