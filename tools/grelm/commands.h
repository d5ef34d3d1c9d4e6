// The commands of grelm. Each takes the words after its name and returns the exit status; a
// command line it cannot run throws UsageError.
#pragma once

#include <span>

namespace grelm::cli {

int run_info(std::span<char* const> words);
int run_check(std::span<char* const> words);
int run_pack(std::span<char* const> words);
int run_unpack(std::span<char* const> words);
int run_mkiso(std::span<char* const> words);
int run_install(std::span<char* const> words);
int run_uninstall(std::span<char* const> words);
int run_need(std::span<char* const> words);
int run_drives(std::span<char* const> words);
int run_insert(std::span<char* const> words);
int run_eject(std::span<char* const> words);
int run_attach(std::span<char* const> words);
int run_detach(std::span<char* const> words);
int run_cdroms(std::span<char* const> words);
int run_toc(std::span<char* const> words);
int run_mirror(std::span<char* const> words);
int run_rip(std::span<char* const> words);
int run_registry(std::span<char* const> words);

// Whether the machine's registry hive can be used by the commands that need it; prints why not
// and what to do.
bool machine_hive_usable();

}  // namespace grelm::cli
