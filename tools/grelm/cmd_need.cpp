// grelm need N: the number of virtual drives that the driver sets up at its next start.
#include <algorithm>
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"

namespace grelm::cli {
namespace {

constexpr std::int32_t kMostDrives = 23;

}  // namespace

int run_need(std::span<char* const> words) {
  const Args args(words, {}, 1);
  const std::int32_t count = parse_count(args.operand(0));
  if (gm_need(count) == 0) {
    const std::int32_t most = std::min(kMostDrives, gm_maximum());
    print_error("cannot set up %d virtual drives: from 1 to %d can be had here", count, most);
    return kExitFailure;
  }
  std::printf("Virtual drives: %d from the next start of grelm-ios.\n", count);
  return kExitOk;
}

}  // namespace grelm::cli
