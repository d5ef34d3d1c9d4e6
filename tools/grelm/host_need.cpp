// Starting and naming the host through the platform's one view of it.
#include "tools/grelm/host_need.h"

#include <cstdio>

#include "platform/io_supervisor_host.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "tools/grelm/diagnostics.h"

namespace grelm::cli {
namespace {

constexpr char kUnit[] = "grelm-ios.service";

}  // namespace

bool start_host_on_need() {
  const platform::HostStartResult result = platform::start_io_supervisor_on_need();
  if (result.state != platform::HostStart::Failed) return true;
  print_error("the I/O supervisor host grelm-ios could not be started: %s", result.cause.c_str());
  return false;
}

void note_host_not_running() {
  if (platform::io_supervisor_running()) return;
  if (!platform::virtual_drive_driver_installed()) {
    std::fputs("grelm: the virtual drive driver is not installed; install it with: grelm install\n",
               stderr);
    return;
  }
  std::fprintf(stderr,
               "grelm: the I/O supervisor host grelm-ios is not running, so no virtual drive is "
               "served; start it with: %s\n",
               platform::io_supervisor_start_command().c_str());
}

bool enable_host_unit() {
  // A build tree's programs have no unit: it is installed with the suite.
  if (!platform::runs_installed() || !platform::host_unit_serves_system_root()) return true;
  if (!platform::run_and_wait("systemctl", {"--user", "enable", "--now", kUnit})) {
    print_error("systemctl --user enable --now %s failed; start grelm-ios yourself", kUnit);
    return false;
  }
  std::printf("Enabled and started the user unit %s.\n", kUnit);
  return true;
}

}  // namespace grelm::cli
