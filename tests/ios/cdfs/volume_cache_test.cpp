// The directory cache of a volume keeps to its byte budget: directories used least recently go,
// and what they showed reads the same afterwards, read again from its records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ios/cdfs/cd_volume.h"
#include "tests/ios/cdfs/image_builder.h"
#include "tests/ios/cdfs/mastered_images.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/ios/cdfs/xorriso_image.h"

namespace grelm::cdfs {
namespace {

using namespace testing;  // the image builder's vocabulary

struct Seen {
  Attributes attributes;
  std::vector<std::uint8_t> bytes;  // a file's data, a link's target
};

bool same(const Attributes& a, const Attributes& b) {
  return a.id == b.id && a.type == b.type && a.size == b.size && a.mode == b.mode &&
         a.links == b.links && a.modified.seconds == b.modified.seconds;
}

std::vector<std::uint8_t> contents(const CdVolume& volume, const Attributes& node) {
  if (node.type == NodeType::kSymlink) {
    std::string target;
    EXPECT_EQ(volume.read_link(node.id, target), Status::kOk);
    return {target.begin(), target.end()};
  }
  std::vector<std::uint8_t> out(node.size);
  std::size_t done = 0;
  EXPECT_EQ(volume.read(node.id, 0, out, done), Status::kOk);
  EXPECT_EQ(done, out.size());
  return out;
}

// Every node under `directory`, by path, listing directories depth first.
void walk(const CdVolume& volume, NodeId directory, const std::string& path,
          std::map<std::string, Seen>& out) {
  Listing listing;
  ASSERT_EQ(volume.list(directory, listing), Status::kOk) << path;
  for (const Entry& entry : *listing) {
    const std::string child = path + "/" + entry.name;
    Seen& seen = out[child];
    seen.attributes = entry.attributes;
    if (entry.attributes.type == NodeType::kDirectory) {
      walk(volume, entry.attributes.id, child, out);
    } else {
      seen.bytes = contents(volume, entry.attributes);
    }
  }
}

TEST(VolumeCache, EvictedEntriesReadTheSameAsCachedOnes) {
  const MasteredImages images;
  const std::vector<std::uint8_t> image = images.image(Tree::kRich, "-R -J -rr_reloc_dir rr_moved");
  MemorySource whole_source(image);
  const auto whole = CdVolume::mount(whole_source).volume;
  ASSERT_TRUE(whole);
  std::map<std::string, Seen> expected;
  walk(*whole, kRootNode, "", expected);
  ASSERT_GT(expected.size(), 10u);
  // Less than the whole tree takes, so that the directory used least recently (the root) must
  // leave, with room for the largest one (many/).
  const std::size_t budget = whole->cached_bytes() - 1;
  MemorySource small_source(image);
  const auto small = CdVolume::mount(small_source, budget).volume;
  ASSERT_TRUE(small);
  std::map<std::string, Seen> got;
  walk(*small, kRootNode, "", got);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_LE(small->cached_bytes(), budget);
  const std::uint64_t reads = small_source.reads();
  Listing root;
  ASSERT_EQ(small->list(kRootNode, root), Status::kOk);
  EXPECT_GT(small_source.reads(), reads) << "the root's listing was never evicted";
  // Each node again by its number, after its directory has left the small volume's cache.
  for (const auto& [path, seen] : expected) {
    Attributes again;
    ASSERT_EQ(small->attributes(seen.attributes.id, again), Status::kOk) << path;
    EXPECT_TRUE(same(again, seen.attributes)) << path;
    EXPECT_TRUE(same(got.at(path).attributes, seen.attributes)) << path;
    if (seen.attributes.type != NodeType::kDirectory) {
      EXPECT_EQ(contents(*small, again), seen.bytes) << path;
    }
  }
  Attributes found;
  EXPECT_EQ(small->lookup_path("big.bin", found), Status::kOk);
}

TEST(VolumeCache, BudgetHoldsAcrossManyDirectoriesAndTheOldestGoFirst) {
  constexpr std::uint32_t kRoot = 18;
  constexpr std::uint32_t kFirstDirectory = 20;
  constexpr int kDirectories = 20;
  constexpr int kFilesEach = 50;
  ImageBuilder image(kFirstDirectory + kDirectories + 4);
  image.descriptors(kRoot, 2048);
  std::vector<Record> root = {self_record(kRoot, 2048), parent_record(kRoot, 2048)};
  for (int d = 0; d < kDirectories; ++d) {
    const auto lba = static_cast<std::uint32_t>(kFirstDirectory + d);
    root.push_back(directory_record("D" + std::to_string(d), lba, 2048));
    std::vector<Record> files = {self_record(lba, 2048), parent_record(kRoot, 2048)};
    for (int f = 0; f < kFilesEach; ++f) {
      files.push_back(file_record("F" + std::to_string(f) + ".;1", 0, 0));
    }
    image.directory(lba, files);
  }
  image.directory(kRoot, root);
  MemorySource source(image.image());
  constexpr std::size_t kBudget = 160 * 1024;
  const auto volume = CdVolume::mount(source, kBudget).volume;
  ASSERT_TRUE(volume);
  Listing top;
  ASSERT_EQ(volume->list(kRootNode, top), Status::kOk);
  ASSERT_EQ(top->size(), static_cast<std::size_t>(kDirectories));
  std::size_t most = 0;
  for (const Entry& directory : *top) {
    Listing files;
    ASSERT_EQ(volume->list(directory.attributes.id, files), Status::kOk);
    EXPECT_EQ(files->size(), static_cast<std::size_t>(kFilesEach)) << directory.name;
    EXPECT_LE(volume->cached_bytes(), kBudget);
    most = std::max(most, volume->cached_bytes());
  }
  // The budget was in use, not merely never reached.
  EXPECT_GT(most, kBudget / 2);
  // The first directory left first: listing it again reads its records again.
  const std::uint64_t reads = source.reads();
  Listing again;
  ASSERT_EQ(volume->list(top->front().attributes.id, again), Status::kOk);
  EXPECT_GT(source.reads(), reads);
  // The last one is still there.
  const std::uint64_t before_last = source.reads();
  ASSERT_EQ(volume->list(top->back().attributes.id, again), Status::kOk);
  EXPECT_EQ(source.reads(), before_last);
}

TEST(VolumeCache, ADirectoryLargerThanTheBudgetShowsItsFirstEntries) {
  constexpr std::uint32_t kRoot = 18;
  constexpr int kFiles = 2000;
  ImageBuilder image(80);
  image.descriptors(kRoot, 40 * 2048);
  std::vector<Record> records = {self_record(kRoot, 40 * 2048), parent_record(kRoot, 40 * 2048)};
  for (int f = 0; f < kFiles; ++f) {
    records.push_back(file_record("F" + std::to_string(f) + ".;1", 0, 0));
  }
  image.directory(kRoot, records);
  MemorySource source(image.image());
  constexpr std::size_t kBudget = 100 * 1024;
  const auto volume = CdVolume::mount(source, kBudget).volume;
  ASSERT_TRUE(volume);
  Listing listing;
  ASSERT_EQ(volume->list(kRootNode, listing), Status::kOk);
  EXPECT_GT(listing->size(), 100u);
  EXPECT_LT(listing->size(), static_cast<std::size_t>(kFiles));
  EXPECT_LE(volume->cached_bytes(), kBudget);
  for (std::size_t i = 0; i < listing->size(); ++i) {
    ASSERT_EQ((*listing)[i].name, "F" + std::to_string(i)) << i;
  }
}

// A file in two records, read again from its first record once its directory has gone.
TEST(VolumeCache, AFileOfSeveralRecordsIsReadAgainWhole) {
  constexpr std::uint32_t kRoot = 18;
  constexpr std::uint32_t kSub = 20;
  constexpr std::uint32_t kOther = 22;
  constexpr std::uint32_t kData = 30;
  ImageBuilder image(40);
  image.descriptors(kRoot, 2048);
  image.directory(kRoot,
                  {self_record(kRoot, 2048), parent_record(kRoot, 2048),
                   directory_record("OTHER", kOther, 2048), directory_record("SUB", kSub, 2048)});
  Record first = file_record("BIG.BIN;1", kData, 3000);
  first.flags = kNotFinalFlag;
  image.directory(kSub, {self_record(kSub, 2048), parent_record(kRoot, 2048), first,
                         file_record("BIG.BIN;1", kData + 5, 1000)});
  image.directory(kOther, {self_record(kOther, 2048), parent_record(kRoot, 2048),
                           file_record("A.;1", kData, 1), file_record("B.;1", kData, 1)});
  const Bytes a = pattern(3000, 1);
  const Bytes b = pattern(1000, 2);
  image.put(kData * 2048, a);
  image.put((kData + 5) * 2048, b);

  // The budget holds the root and one of the two folders.
  MemorySource reference_source(image.image());
  const auto reference = CdVolume::mount(reference_source).volume;
  Attributes sub;
  ASSERT_EQ(reference->lookup(kRootNode, "SUB", sub), Status::kOk);
  Listing listing;
  ASSERT_EQ(reference->list(sub.id, listing), Status::kOk);
  MemorySource source(image.image());
  const auto volume = CdVolume::mount(source, reference->cached_bytes()).volume;
  ASSERT_TRUE(volume);

  ASSERT_EQ(volume->lookup(kRootNode, "SUB", sub), Status::kOk);
  Attributes big;
  ASSERT_EQ(volume->lookup(sub.id, "BIG.BIN", big), Status::kOk);
  ASSERT_EQ(big.size, 4000u);
  Attributes other;
  ASSERT_EQ(volume->lookup(kRootNode, "OTHER", other), Status::kOk);
  ASSERT_EQ(volume->list(other.id, listing), Status::kOk);  // SUB, used least recently, goes
  const std::uint64_t reads = source.reads();
  Attributes again;
  ASSERT_EQ(volume->attributes(big.id, again), Status::kOk);
  EXPECT_GT(source.reads(), reads) << "BIG.BIN was still cached";
  EXPECT_EQ(again.size, 4000u);
  std::vector<std::uint8_t> out(4000);
  std::size_t done = 0;
  ASSERT_EQ(volume->read(big.id, 0, out, done), Status::kOk);
  ASSERT_EQ(done, 4000u);
  EXPECT_EQ(out, join({a, b}));
}

}  // namespace
}  // namespace grelm::cdfs
