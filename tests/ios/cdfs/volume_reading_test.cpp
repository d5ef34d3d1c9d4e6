// How a mounted volume reads: whole runs of sectors per request, directories parsed once, errors
// of the medium reported and not remembered, and lookups by path.
#include <gtest/gtest.h>

#include <memory>

#include "ios/cdfs/cd_volume.h"
#include "tests/ios/cdfs/mastered_images.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/ios/cdfs/sample_trees.h"
#include "tests/ios/cdfs/xorriso_image.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

using testing::MasteredImages;
using testing::MemorySource;
using testing::Tree;

constexpr std::size_t kRequest = 128 * 1024;  // what FUSE asks for at a time

class VolumeReadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    images_ = new MasteredImages;
    image_ =
        new std::vector<std::uint8_t>(images_->image(Tree::kRich, "-R -J -rr_reloc_dir rr_moved"));
  }
  static void TearDownTestSuite() {
    delete image_;
    delete images_;
    image_ = nullptr;
    images_ = nullptr;
  }

  void SetUp() override {
    source_ = std::make_unique<MemorySource>(*image_);
    MountResult mounted = CdVolume::mount(*source_);
    ASSERT_EQ(mounted.status, MountStatus::kMounted);
    volume_ = std::move(mounted.volume);
  }

  Attributes at(std::string_view path) {
    Attributes out;
    EXPECT_EQ(volume_->lookup_path(path, out), Status::kOk) << path;
    return out;
  }

  std::vector<std::uint8_t> big_file() const { return testing::pattern(testing::kBigFileSize, 5); }

  static MasteredImages* images_;
  static std::vector<std::uint8_t>* image_;
  std::unique_ptr<MemorySource> source_;
  std::unique_ptr<CdVolume> volume_;
};

MasteredImages* VolumeReadingTest::images_ = nullptr;
std::vector<std::uint8_t>* VolumeReadingTest::image_ = nullptr;

TEST_F(VolumeReadingTest, SequentialReadsTakeOneSourceReadPerRequest) {
  const Attributes big = at("big.bin");
  const std::vector<std::uint8_t> expected = big_file();
  std::vector<std::uint8_t> got(kRequest);
  for (std::uint64_t offset = 0; offset < big.size; offset += kRequest) {
    const std::uint64_t reads = source_->reads();
    std::size_t done = 0;
    ASSERT_EQ(volume_->read(big.id, offset, got, done), Status::kOk);
    EXPECT_EQ(source_->reads() - reads, 1u) << offset;
    const std::size_t want = std::min<std::size_t>(kRequest, big.size - offset);
    ASSERT_EQ(done, want);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(done),
                           expected.begin() + static_cast<std::ptrdiff_t>(offset)))
        << offset;
  }
}

TEST_F(VolumeReadingTest, UnalignedReadsTakeOneSourceReadOfTheSectorsTouched) {
  const Attributes big = at("big.bin");
  const std::vector<std::uint8_t> expected = big_file();
  std::vector<std::uint8_t> got(5000);
  const std::uint64_t reads = source_->reads();
  const std::uint64_t sectors = source_->sectors_read();
  std::size_t done = 0;
  ASSERT_EQ(volume_->read(big.id, 2047, got, done), Status::kOk);
  EXPECT_EQ(source_->reads() - reads, 1u);
  EXPECT_EQ(source_->sectors_read() - sectors, 4u);  // bytes 2047 to 7046
  ASSERT_EQ(done, got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 2047));
}

TEST_F(VolumeReadingTest, ReadsEndAtTheEndOfTheFile) {
  const Attributes odd = at("odd.bin");
  const std::vector<std::uint8_t> expected = testing::pattern(2049, 3);
  std::vector<std::uint8_t> got(4096);
  std::size_t done = 99;
  ASSERT_EQ(volume_->read(odd.id, 2000, got, done), Status::kOk);
  ASSERT_EQ(done, 49u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 49, expected.begin() + 2000));
  EXPECT_EQ(volume_->read(odd.id, 2049, got, done), Status::kOk);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(volume_->read(odd.id, ~std::uint64_t{0}, got, done), Status::kOk);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(volume_->read(at("empty").id, 0, got, done), Status::kOk);
  EXPECT_EQ(done, 0u);
}

TEST_F(VolumeReadingTest, DirectoriesAreParsedOncePerMount) {
  Listing first;
  ASSERT_EQ(volume_->list(at("many").id, first), Status::kOk);
  EXPECT_EQ(first->size(), 300u);
  const std::uint64_t reads = source_->reads();
  Listing again;
  ASSERT_EQ(volume_->list(at("many").id, again), Status::kOk);
  Attributes file;
  EXPECT_EQ(volume_->lookup_path("many/file_299.dat", file), Status::kOk);
  EXPECT_EQ(file.size, 299u);
  EXPECT_EQ(source_->reads(), reads);
  EXPECT_EQ(again.get(), first.get());
}

TEST_F(VolumeReadingTest, MediumErrorsAreReportedAndNotRemembered) {
  const Attributes dir = at("dir");
  const Attributes big = at("big.bin");
  source_->fail_from(0);
  Listing listing;
  EXPECT_EQ(volume_->list(dir.id, listing), Status::kIoError);
  std::vector<std::uint8_t> got(kRequest);
  std::size_t done = 0;
  EXPECT_EQ(volume_->read(big.id, 0, got, done), Status::kIoError);
  source_->heal();
  ASSERT_EQ(volume_->list(dir.id, listing), Status::kOk);
  EXPECT_EQ(listing->size(), 3u);  // sub, up_link, abs_link
  EXPECT_EQ(volume_->read(big.id, 0, got, done), Status::kOk);
  EXPECT_EQ(done, got.size());
}

TEST_F(VolumeReadingTest, MountFailsOnMediumErrors) {
  MemorySource failing(*image_);
  failing.fail_from(16);
  EXPECT_EQ(CdVolume::mount(failing).status, MountStatus::kIoError);
}

TEST_F(VolumeReadingTest, WrongKindsOfNodeAreRefused) {
  const Attributes file = at("small.txt");
  const Attributes dir = at("dir");
  Attributes out;
  Listing listing;
  std::string target;
  NodeId parent = 0;
  std::vector<std::uint8_t> got(10);
  std::size_t done = 0;
  EXPECT_EQ(volume_->lookup(file.id, "x", out), Status::kNotDirectory);
  EXPECT_EQ(volume_->list(file.id, listing), Status::kNotDirectory);
  EXPECT_EQ(volume_->parent(file.id, parent), Status::kNotDirectory);
  EXPECT_EQ(volume_->read(dir.id, 0, got, done), Status::kIsDirectory);
  EXPECT_EQ(volume_->read_link(file.id, target), Status::kNotSymlink);
  EXPECT_EQ(volume_->attributes(12345, out), Status::kNotFound);
  EXPECT_EQ(volume_->lookup(kRootNode, "no such file", out), Status::kNotFound);
  EXPECT_EQ(volume_->parent(kRootNode, parent), Status::kOk);
  EXPECT_EQ(parent, kRootNode);
}

struct PathCase {
  std::string name;
  std::string path;
  Status status;
  NodeType type;
};

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class LookupPathTest : public VolumeReadingTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LookupPathTest, FindsWhatThePathNames) {
  Attributes out;
  ASSERT_EQ(volume_->lookup_path(GetParam().path, out), GetParam().status);
  if (GetParam().status == Status::kOk) {
    EXPECT_EQ(out.type, GetParam().type);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LookupPathTest,
    ::testing::Values(
        PathCase{"empty", "", Status::kOk, NodeType::kDirectory},
        PathCase{"root", "/", Status::kOk, NodeType::kDirectory},
        PathCase{"file", "/dir/sub/file.txt", Status::kOk, NodeType::kFile},
        PathCase{"doubled_slashes", "dir//sub/", Status::kOk, NodeType::kDirectory},
        PathCase{"link", "dir/up_link", Status::kOk, NodeType::kSymlink},
        PathCase{"relocated", "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/leaf.txt", Status::kOk,
                 NodeType::kFile},
        PathCase{"relocation_folder", "rr_moved", Status::kNotFound, NodeType::kDirectory},
        PathCase{"missing", "/nope", Status::kNotFound, NodeType::kFile},
        PathCase{"through_a_file", "small.txt/x", Status::kNotDirectory, NodeType::kFile}),
    platform::testing::case_name<PathCase>);

TEST(JolietNames, PairedSurrogatesBecomeOneCharacter) {
  platform::testing::TempFolder temp;
  testing::write_file(temp.path() / "tree" / "smile 😀.txt", {'x'});
  MemorySource source(testing::master_image(temp.path() / "tree", "--norock -J -joliet-utf16",
                                            temp.path() / "utf16.iso"));
  MountResult mounted = CdVolume::mount(source);
  ASSERT_EQ(mounted.status, MountStatus::kMounted);
  EXPECT_EQ(mounted.volume->names(), NameSource::kJoliet);
  Attributes file;
  EXPECT_EQ(mounted.volume->lookup_path("smile 😀.txt", file), Status::kOk);
  EXPECT_EQ(file.size, 1u);
}

}  // namespace
}  // namespace grelm::cdfs
