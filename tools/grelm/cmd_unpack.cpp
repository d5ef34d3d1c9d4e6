// grelm unpack IMAGE OUTPUT [--password]: the decoded blocks in index order, which is the sector
// stream that was packed. A protected image gives its sectors only for its password. The output
// is put in place only when every block was read and the image is complete (its blocks are then
// all of its sectors).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include "grelmcore/common/staged_file.h"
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

// Writes every block to `output`; the bytes written, or nothing after a message on failure.
std::optional<std::uint64_t> write_blocks(ImageBlocks& blocks, const char* image_path, File& output,
                                          const char* output_path) {
  ProgressBar bar("unpacking");
  std::uint64_t offset = 0;
  for (std::uint32_t k = 0; k < blocks.count(); ++k) {
    const auto bytes = blocks.load(k);
    if (!bytes) {
      bar.end_line();
      print_error("block %" PRIu32 " of %s is unreadable", k, image_path);
      return std::nullopt;
    }
    errno = 0;
    if (!output.write_all_at(offset, *bytes)) {
      bar.end_line();
      print_error("writing %s failed: %s", output_path, errno_text("write error"));
      return std::nullopt;
    }
    offset += bytes->size();
    bar.update(k + 1, blocks.count());
  }
  bar.complete();
  return offset;
}

}  // namespace

int run_unpack(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const char* image_path = args.operand(0);
  const char* output_path = args.operand(1);
  auto blocks = ImageBlocks::open(image_path);
  if (!blocks || !unlock_image(image_path, args.has("password"))) return kExitFailure;
  if (same_file(image_path, output_path)) {
    print_error("%s and %s are the same file", image_path, output_path);
    return kExitFailure;
  }
  StagedFile output = StagedFile::create(output_path);
  if (!output.is_open()) {
    print_error("cannot create %s: %s", output_path, std::strerror(errno));
    return kExitFailure;
  }
  const auto written = write_blocks(*blocks, image_path, output.file(), output_path);
  if (!written) return kExitFailure;
  if (const auto incomplete = image::incompleteness_of(image_path)) {
    print_error("%s is incomplete: it %s", image_path, incomplete->c_str());
    return kExitFailure;
  }
  if (!output.commit()) {
    print_error("writing %s failed: %s", output_path, std::strerror(errno));
    return kExitFailure;
  }
  std::printf("Unpacked %" PRIu32 " blocks (%" PRIu64 " bytes) into %s\n", blocks->count(),
              *written, output_path);
  return kExitOk;
}

}  // namespace grelm::cli
