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

class Args;

// Whether the valid image `path` may be opened: it is not protected, or --password was given
// (`password_given`) and the password read opens it. False after a message otherwise.
bool unlock_image(const char* path, bool password_given);

// The password of a new image when --password asks for one; false after a message when it
// cannot be had or is empty.
bool read_new_password(const Args& args, std::optional<std::string>& password);

}  // namespace grelm::cli
