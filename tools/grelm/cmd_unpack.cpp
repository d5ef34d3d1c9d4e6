// grelm unpack IMAGE OUTPUT [--password]: the decoded blocks in index order, which is the sector
// stream that was packed. A protected image gives its sectors only for its password. The output
// is put in place only when every block was read and the image is complete (its blocks are then
// all of its sectors).
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "grelmcore/grelmcore_tools.h"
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

}  // namespace

int run_unpack(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const char* image_path = args.operand(0);
  const char* output_path = args.operand(1);
  const ImageBlocks blocks = open_image_blocks(image_path);
  if (!blocks || !unlock_image(image_path, args.has("password"))) return kExitFailure;
  if (same_file(image_path, output_path)) {
    print_error("%s and %s are the same file", image_path, output_path);
    return kExitFailure;
  }
  ProgressBar bar("unpacking");
  std::uint64_t written = 0;
  ReasonText reason{};
  if (gm_unpack_blocks(blocks.get(), image_path, output_path, bar.callback(), &written,
                       reason.data(), reason.size()) == 0) {
    bar.end_line();
    print_error("%s", reason.data());
    return kExitFailure;
  }
  bar.complete();
  std::printf("Unpacked %" PRIu32 " blocks (%" PRIu64 " bytes) into %s\n",
              gm_block_count(blocks.get()), written, output_path);
  return kExitOk;
}

}  // namespace grelm::cli
