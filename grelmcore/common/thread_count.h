// How many threads the library's parallel work (block compression, track encoding) uses: one per
// core this process may run on, or the number GRELM_THREADS gives.
#pragma once

#include <optional>
#include <string_view>

#include "grelmcore/grelmcore_tools.h"

namespace grelm {

inline constexpr unsigned kMaxThreads = GM_MAX_THREADS;

// The cores of this process's CPU affinity (what taskset allows), at least 1.
unsigned available_cores();

// A thread count from its text: a whole number from 1 to kMaxThreads, nothing otherwise.
std::optional<unsigned> parse_thread_count(std::string_view text);

// GRELM_THREADS when it holds a valid count, otherwise available_cores().
unsigned configured_thread_count();

}  // namespace grelm
