// The name of the person who runs the program: the full name of the password database's entry
// for the user, or the login name when that is empty.
#ifndef PLATFORM_USER_NAME_H
#define PLATFORM_USER_NAME_H

#include <string>

namespace grelm::platform {

// Empty only when the user has no entry in the password database.
std::string user_full_name();

}  // namespace grelm::platform

#endif  // PLATFORM_USER_NAME_H
