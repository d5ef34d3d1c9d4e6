// The name of the person who runs the program: the full name of the password database's entry
// for the user, or the login name when that is empty.
#pragma once

#include <string>

namespace grelm::platform {

// Empty only when the user has no entry in the password database.
std::string user_full_name();

}  // namespace grelm::platform
