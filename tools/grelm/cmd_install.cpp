// grelm install and grelm uninstall: the virtual drive driver of the running system, put in
// place from the program folder or removed. Every step that failed is named, and the command
// then fails.
#include <cstdio>

#include "grelmcore/grelmcore_tools.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/host_need.h"

namespace grelm::cli {
namespace {

void print_failure(const char* failure, void*) { print_error("%s", failure); }

// Installs (or removes) the driver, each failed step named; false after the failures.
bool set_up_driver(bool remove, const char* what) {
  if (gm_set_up_driver(remove ? 1 : 0, print_failure, nullptr) != 0) return true;
  print_error("the virtual drive driver was not %s", what);
  return false;
}

}  // namespace

int run_install(std::span<char* const> words) {
  const Args args(words, {}, 0);
  if (!set_up_driver(false, "installed")) {
    return kExitFailure;
  }
  std::printf("Installed the virtual drive driver; grelm-ios uses it from its next start.\n");
  return enable_host_unit() ? kExitOk : kExitFailure;
}

int run_uninstall(std::span<char* const> words) {
  const Args args(words, {}, 0);
  if (!set_up_driver(true, "removed completely")) {
    return kExitFailure;
  }
  std::printf("Removed the virtual drive driver; its drives go at the next start of grelm-ios.\n");
  return kExitOk;
}

}  // namespace grelm::cli
