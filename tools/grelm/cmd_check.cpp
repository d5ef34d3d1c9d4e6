// grelm check IMAGE [--password]: whether the header is valid, whether the image is protected,
// whether a password opens it, whether every block in the index can be read, and whether the
// image is complete (its index covers what it announces and reaches the end of the file).
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "grelmcore/image/completeness.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/files.h"
#include "tools/grelm/image_blocks.h"
#include "tools/grelm/password.h"
#include "tools/grelm/progress.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"password", false}};

// Loads every block; the number that could not be read, each one listed.
std::uint32_t count_unreadable(ImageBlocks& blocks) {
  std::uint32_t unreadable = 0;
  ProgressBar bar("checking");
  for (std::uint32_t k = 0; k < blocks.count(); ++k) {
    if (!blocks.load(k)) {
      bar.end_line();
      std::printf("Block %u:   unreadable\n", k);
      std::fflush(stdout);
      ++unreadable;
    }
    bar.update(k + 1, blocks.count());
  }
  bar.complete();
  return unreadable;
}

}  // namespace

int run_check(std::span<char* const> words) {
  const Args args(words, kOptions, 1);
  const char* path = args.operand(0);
  if (!check_readable(path)) return kExitFailure;
  std::int32_t is_protected = 0;
  if (gm_valid_image(path, &is_protected) == 0) {
    print_not_image(path);
    return kExitFailure;
  }
  std::printf("Header:      valid\n");
  std::printf("Protected:   %s\n", is_protected != 0 ? "yes" : "no");

  if (args.has("password")) {
    const auto password = read_password(PasswordUse::Existing);
    if (!password) return kExitFailure;
    const bool accepted = gm_chkpwd(path, password->c_str()) != 0;
    std::printf("Password:    %s\n", accepted ? "accepted" : "refused");
    if (!accepted) return kExitFailure;
  }

  std::fflush(stdout);
  auto blocks = ImageBlocks::open(path);
  if (!blocks) return kExitFailure;
  const std::uint32_t unreadable = count_unreadable(*blocks);
  std::printf("Blocks:      %u, %u unreadable\n", blocks->count(), unreadable);
  const auto incomplete = image::incompleteness_of(path);
  std::printf("Complete:    %s\n", incomplete ? "no" : "yes");
  std::fflush(stdout);
  if (unreadable != 0) {
    print_error("%s has %u unreadable block%s", path, unreadable, unreadable == 1 ? "" : "s");
  }
  if (incomplete) print_error("%s is incomplete: it %s", path, incomplete->c_str());
  return unreadable == 0 && !incomplete ? kExitOk : kExitFailure;
}

}  // namespace grelm::cli
