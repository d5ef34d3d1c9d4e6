// grelm check IMAGE [--password]: whether the header is valid, whether the image is protected,
// whether a password opens it, whether every block in the index can be read, and whether the
// image is complete (its index covers what it announces and reaches the end of the file), and
// with a checksum trailer whether every block's data is the data written.
#include <cstdio>

#include "grelmcore/grelmcore.h"
#include "grelmcore/image/checksums.h"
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

struct BlockFindings {
  std::uint32_t unreadable = 0;
  std::uint32_t mismatched = 0;  // blocks whose hash is not the trailer's
  bool data_matches = true;      // the hash of the whole data
};

// Loads every block and, with a checksum trailer, compares its hash; each failing block listed.
BlockFindings check_blocks(ImageBlocks& blocks, const image::ChecksumTrailer* trailer) {
  BlockFindings findings;
  image::WholeDataHash data_hash;
  ProgressBar bar("checking");
  for (std::uint32_t k = 0; k < blocks.count(); ++k) {
    const auto bytes = blocks.load(k);
    const char* fault = nullptr;
    if (!bytes) {
      fault = "unreadable";
      ++findings.unreadable;
    } else if (trailer != nullptr) {
      data_hash.add(*bytes);
      if (image::block_hash(*bytes) != trailer->block_hashes[k]) {
        fault = "checksum mismatch";
        ++findings.mismatched;
      }
    }
    if (fault != nullptr) {
      bar.end_line();
      std::printf("Block %u:   %s\n", k, fault);
      std::fflush(stdout);
    }
    bar.update(k + 1, blocks.count());
  }
  bar.complete();
  if (trailer != nullptr) {
    findings.data_matches = findings.unreadable == 0 && data_hash.value() == trailer->data_hash;
  }
  return findings;
}

// The "Checksums:" line; false when the trailer is damaged or the data differs from it.
bool report_checksums(const char* path, const image::TrailerFinding& found,
                      const BlockFindings& findings, std::uint32_t count) {
  switch (found.kind) {
    case image::TrailerFinding::Kind::None:
      std::printf("Checksums:   no checksums\n");
      return true;
    case image::TrailerFinding::Kind::Damaged:
      std::printf("Checksums:   damaged\n");
      std::fflush(stdout);
      print_error("%s has a damaged checksum trailer: %s", path, found.damage.c_str());
      return false;
    case image::TrailerFinding::Kind::Valid:
      break;
  }
  if (findings.mismatched == 0 && findings.data_matches) {
    std::printf("Checksums:   valid\n");
    return true;
  }
  std::printf("Checksums:   %u of %u blocks differ\n", findings.mismatched, count);
  std::fflush(stdout);
  if (findings.mismatched != 0) {
    print_error("%s has %u block%s whose data differs from its checksums", path,
                findings.mismatched, findings.mismatched == 1 ? "" : "s");
  } else if (findings.unreadable == 0) {
    print_error("%s holds data that differs from its checksum of the whole data", path);
  }
  return false;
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
  const image::TrailerFinding trailer = image::find_trailer(path);
  const bool has_trailer = trailer.kind == image::TrailerFinding::Kind::Valid;
  const BlockFindings findings = check_blocks(*blocks, has_trailer ? &trailer.trailer : nullptr);
  const std::uint32_t unreadable = findings.unreadable;
  std::printf("Blocks:      %u, %u unreadable\n", blocks->count(), unreadable);
  const bool sums_hold = report_checksums(path, trailer, findings, blocks->count());
  const auto incomplete = image::incompleteness_of(path);
  std::printf("Complete:    %s\n", incomplete ? "no" : "yes");
  std::fflush(stdout);
  if (unreadable != 0) {
    print_error("%s has %u unreadable block%s", path, unreadable, unreadable == 1 ? "" : "s");
  }
  if (incomplete) print_error("%s is incomplete: it %s", path, incomplete->c_str());
  return unreadable == 0 && !incomplete && sums_hold ? kExitOk : kExitFailure;
}

}  // namespace grelm::cli
