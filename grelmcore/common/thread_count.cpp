// Thread counts from the CPU affinity and the environment; gm_available_cores and
// gm_parse_thread_count.
#include "grelmcore/common/thread_count.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>

namespace grelm {

// Chooses a thread count: a valid GRELM_THREADS wins, otherwise the number of cores in the
// affinity mask, and 1 when that cannot be read. The exported functions use the same two helpers,
// so C callers get the same limits.
unsigned available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int cores = CPU_COUNT(&set);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

std::optional<unsigned> parse_thread_count(std::string_view text) {
  unsigned count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // Text left after the digits refuses "8x"; from_chars itself refuses an empty text, " 4", "+4"
  // and numbers too large for unsigned.
  if (error != std::errc{} || end != text.data() + text.size() || count < 1 ||
      count > kMaxThreads) {
    return std::nullopt;
  }
  return count;
}

unsigned configured_thread_count() {
  const char* text = std::getenv("GRELM_THREADS");
  if (text != nullptr) {
    if (const auto count = parse_thread_count(text)) return *count;
  }
  return available_cores();
}

}  // namespace grelm

uint32_t gm_available_cores(void) { return grelm::available_cores(); }

int32_t gm_parse_thread_count(const char* text, uint32_t* count) {
  // The caller's count is written only on success.
  if (text == nullptr || count == nullptr) return 0;
  const auto parsed = grelm::parse_thread_count(text);
  if (!parsed) return 0;
  *count = *parsed;
  return 1;
}
