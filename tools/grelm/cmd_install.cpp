// grelm install and grelm uninstall: the virtual drive driver of the running system, put in
// place from the program folder or removed. Every step that failed is named, and the command
// then fails.
#include <cstdio>

#include "grelmcore/drives/installation.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/host_need.h"

namespace grelm::cli {
namespace {

bool reported(const drives::InstallFailures& failures, const char* what) {
  for (const std::string& failure : failures) print_error("%s", failure.c_str());
  if (!failures.empty()) print_error("the virtual drive driver was not %s", what);
  return failures.empty();
}

}  // namespace

int run_install(std::span<char* const> words) {
  const Args args(words, {}, 0);
  if (!reported(drives::set_up_driver(drives::InstallAction::Install), "installed")) {
    return kExitFailure;
  }
  std::printf("Installed the virtual drive driver; grelm-ios uses it from its next start.\n");
  return enable_host_unit() ? kExitOk : kExitFailure;
}

int run_uninstall(std::span<char* const> words) {
  const Args args(words, {}, 0);
  if (!reported(drives::set_up_driver(drives::InstallAction::Remove), "removed completely")) {
    return kExitFailure;
  }
  std::printf("Removed the virtual drive driver; its drives go at the next start of grelm-ios.\n");
  return kExitOk;
}

}  // namespace grelm::cli
