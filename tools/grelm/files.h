// Checks on the files named on the command line, done before the library gets them, so that a
// missing file, a directory and a file that is not an image get different messages.
#pragma once

#include <cstdint>
#include <optional>

namespace grelm::cli {

// Whether `path` is a regular file that can be opened for reading; prints why not.
bool check_readable(const char* path);

// The size of `path`, as check_readable; prints why not.
std::optional<std::uint64_t> readable_file_size(const char* path);

// Whether a file can be made at `path`: an existing one must be writable and not a directory, a
// new one needs a folder that takes files; prints why not. Nothing is created.
bool check_writable(const char* path);

// Whether both paths name one existing file, so that writing one would destroy the other.
bool same_file(const char* a, const char* b);

// Deletes what a failed command wrote to `path` in place, unless it is not a regular file (a
// device); says so when it did.
void remove_incomplete(const char* path);

}  // namespace grelm::cli
