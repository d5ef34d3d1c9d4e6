// host_pid: prints the process id of this user's I/O supervisor host in the current system root
// (as the suite's programs find it), or exits with 1 when none answers. The end-to-end scripts
// stop a host that a command started with it.
#include <cstdio>

#include "platform/io_supervisor_host.h"

int main() {
  const auto host = grelm::platform::running_io_supervisor();
  if (!host) return 1;
  std::printf("%d\n", static_cast<int>(*host));
  return 0;
}
