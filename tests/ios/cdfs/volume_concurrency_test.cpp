// Several threads on one fresh mount, as FUSE worker threads are: lookups and listings race to
// parse the same directories while files are read, and everyone sees the same tree and bytes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "ios/cdfs/cd_volume.h"
#include "tests/ios/cdfs/mastered_images.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/ios/cdfs/sample_trees.h"
#include "tests/ios/cdfs/xorriso_image.h"

namespace grelm::cdfs {
namespace {

using testing::MasteredImages;
using testing::MemorySource;
using testing::Tree;

constexpr int kThreads = 8;

struct Outcome {
  bool ok = true;
  std::map<std::string, NodeId> paths;  // every path of the tree and its node
};

// Walks the whole tree and reads "big.bin" in 64 KiB pieces, starting at a piece of its own.
Outcome walk_and_read(const CdVolume& volume, int thread, const std::vector<std::uint8_t>& big) {
  Outcome outcome;
  std::vector<std::pair<std::string, NodeId>> pending = {{"", kRootNode}};
  while (!pending.empty() && outcome.ok) {
    const auto [path, directory] = pending.back();
    pending.pop_back();
    Listing listing;
    outcome.ok = volume.list(directory, listing) == Status::kOk;
    for (std::size_t k = 0; outcome.ok && k < listing->size(); ++k) {
      const Entry& entry = (*listing)[k];
      Attributes looked_up;
      outcome.ok = volume.lookup(directory, entry.name, looked_up) == Status::kOk &&
                   looked_up.id == entry.attributes.id;
      outcome.paths.emplace(path + "/" + entry.name, entry.attributes.id);
      if (entry.attributes.type == NodeType::kDirectory) {
        pending.emplace_back(path + "/" + entry.name, entry.attributes.id);
      }
    }
  }
  Attributes file;
  outcome.ok = outcome.ok && volume.lookup_path("big.bin", file) == Status::kOk;
  constexpr std::size_t kPiece = 64 * 1024;
  const std::size_t pieces = (big.size() + kPiece - 1) / kPiece;
  std::vector<std::uint8_t> got(kPiece);
  for (std::size_t n = 0; outcome.ok && n < pieces; ++n) {
    const std::size_t piece = (n + static_cast<std::size_t>(thread) * 7) % pieces;
    std::size_t done = 0;
    outcome.ok = volume.read(file.id, piece * kPiece, got, done) == Status::kOk &&
                 done == std::min(kPiece, big.size() - piece * kPiece) &&
                 std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(done),
                            big.begin() + static_cast<std::ptrdiff_t>(piece * kPiece));
  }
  return outcome;
}

TEST(VolumeConcurrency, ThreadsSeeTheSameTreeAndBytes) {
  const MasteredImages images;
  MemorySource source(images.image(Tree::kRich, "-R -J -rr_reloc_dir rr_moved"));
  const std::vector<std::uint8_t> big = testing::pattern(testing::kBigFileSize, 5);
  for (int round = 0; round < 5; ++round) {
    MountResult mounted = CdVolume::mount(source);
    ASSERT_EQ(mounted.status, MountStatus::kMounted);
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] { outcomes[t] = walk_and_read(*mounted.volume, t, big); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Outcome& outcome : outcomes) {
      EXPECT_TRUE(outcome.ok);
      EXPECT_EQ(outcome.paths, outcomes[0].paths);
    }
    EXPECT_GT(outcomes[0].paths.size(), 330u);
  }
}

}  // namespace
}  // namespace grelm::cdfs
