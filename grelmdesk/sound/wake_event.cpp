// WakeEvent on a non-blocking eventfd.
#include "grelmdesk/sound/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace grelmdesk {

// Keeps a wake-up pending in an eventfd counter: signal() adds one, and one read in reset() takes
// however many have piled up, returning at once when there are none.
WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void WakeEvent::signal() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_.get(), &one, sizeof one);
}

void WakeEvent::reset() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = read(fd_.get(), &count, sizeof count);
}

}  // namespace grelmdesk
