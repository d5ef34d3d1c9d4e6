// Where the sockets of the played devices live: "\\.\GRELM98" is the socket GRELM98 in
// <system root>/devices, a folder that only its owner may enter. Sockets are reached through
// the opened folder, so a folder swapped after its check is never used, and a long system root
// path does not run into the socket address limit.
#pragma once

#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "facts/unique_fd.h"

namespace grelm::platform {

// The socket's file name for a device name of the form "\\.\NAME", NAME being 1 to 32 letters,
// digits or underscores, upper-cased as device names compare without case. Nothing otherwise.
std::optional<std::string> device_socket_name(std::string_view device_name);

enum class FolderUse { Existing, CreateIfMissing };

// The device folder of the current system root, opened for use as a base of paths. Refused
// (with the reason in error) when it is not a real folder owned by this user with mode 0700;
// a new folder gets mode 0700, as do missing parts of the system root.
UniqueFd open_device_folder(FolderUse use, std::error_code& error);

// The address of `socket_name` in the opened folder.
sockaddr_un device_socket_address(const UniqueFd& folder, std::string_view socket_name);

}  // namespace grelm::platform
