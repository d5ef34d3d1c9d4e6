// Opening a file that must hold data (an image, a CUE sheet, a BIN file) for reading: without
// waiting on it, and only when it is a regular file, so that a FIFO, a device or a folder in its
// place is refused at once instead of holding the reader until someone writes to it.
#pragma once

#include <cerrno>
#include <string>

namespace grelm::platform {

// The errno of a path that names something other than a regular file.
inline constexpr int kNotRegularFile = EINVAL;

// A blocking read-only descriptor of the regular file at `path`, or -1 with errno set.
int open_regular_file(const char* path);

// Why open_regular_file failed, from its errno: "not a regular file" or the system's text.
std::string open_error_text(int error);

}  // namespace grelm::platform
