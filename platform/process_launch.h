// Starting another program from an argument vector, never through a shell, so no argument can
// change what runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace grelm::platform {

// Runs `program` (a path, or a name looked up in PATH) with `arguments` (argv[1] on) and waits
// for it; true when it exits with status 0.
bool run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts `program` (a path, or a name looked up in PATH) with `arguments` and does not wait,
// leaving no child behind to collect; true when the program was started. With an `output`
// file, the program's standard output and error are appended to it and its standard input is
// /dev/null, so it keeps nothing of the caller's terminal.
bool start_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& output = {});

}  // namespace grelm::platform
