// Texts handed out through the C interface: copied into the caller's buffer, cut to fit and
// always NUL-terminated.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace grelm {

// Copies `text` into `out` of `size` bytes; nothing when `out` is null or `size` is 0. A cut
// never splits a UTF-8 sequence.
void copy_text(std::string_view text, char* out, std::uint32_t size);

// The answer of a C function whose work `run` returns the cause of a failure, empty for success:
// 1 for success, else 0 with the cause (or an exception's text) copied out.
template <typename Run>
std::int32_t answer_with_reason(char* reason, std::uint32_t reason_size, Run run) {
  try {
    const std::string cause = run();
    if (cause.empty()) return 1;
    copy_text(cause, reason, reason_size);
  } catch (const std::exception& error) {
    copy_text(error.what(), reason, reason_size);
  }
  return 0;
}

}  // namespace grelm
