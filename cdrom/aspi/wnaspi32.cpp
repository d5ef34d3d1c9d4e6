// libwnaspi32.so, the played Windows 9x's ASPI module: its two entry points over one service
// for the process. The service is never destroyed, as the threads that complete pending
// requests may still be on their way out when the process ends.
#include <cstdint>

#include "cdrom/aspi/aspi_service.h"

namespace {

grelm::platform::aspi_module::AspiService& service() {
  static auto* const kService =
      new grelm::platform::aspi_module::AspiService(grelm::platform::running_kernel());
  return *kService;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t GetASPI32SupportInfo() {
  return service().support_info();
}

extern "C" __attribute__((visibility("default"))) std::uint32_t SendASPI32Command(void* request) {
  return service().send_command(request);
}
