// grelm install and grelm uninstall: the virtual drive driver of the running system, put in
// place from the program folder or removed.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/host_need.h"

namespace grelm::cli {

int run_install(std::span<char* const> words) {
  const Args args(words, {}, 0);
  gm_install();
  std::printf("Installed the virtual drive driver; grelm-ios uses it from its next start.\n");
  return enable_host_unit() ? kExitOk : kExitFailure;
}

int run_uninstall(std::span<char* const> words) {
  const Args args(words, {}, 0);
  gm_uninstall();
  std::printf("Removed the virtual drive driver; its drives go at the next start of grelm-ios.\n");
  return kExitOk;
}

}  // namespace grelm::cli
