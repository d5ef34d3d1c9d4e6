// Volumes mastered by xorriso, checked entry by entry against the folders they were made from:
// names, types, sizes, modes, times, link targets and contents, for Rock Ridge, Joliet and plain
// ISO 9660 names, with and without relocated deep directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include "ios/cdfs/cd_volume.h"
#include "tests/ios/cdfs/mastered_images.h"
#include "tests/ios/cdfs/memory_source.h"
#include "tests/ios/cdfs/xorriso_image.h"
#include "tests/platform/case_name.h"

namespace grelm::cdfs {
namespace {

namespace fs = std::filesystem;
using platform::testing::case_name;

using testing::MasteredImages;
using testing::MemorySource;
using testing::Tree;

struct Variant {
  std::string name;
  std::string options;
  Tree tree;
  NameSource names;
  bool upper_case;  // plain names as xorriso maps them by default
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

std::vector<std::uint8_t> read_all(const CdVolume& volume, const Attributes& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size));
  std::size_t done = 0;
  EXPECT_EQ(volume.read(file.id, 0, bytes, done), Status::kOk);
  EXPECT_EQ(done, bytes.size());
  return bytes;
}

class XorrisoVolumeTest : public ::testing::TestWithParam<Variant> {
 protected:
  static void SetUpTestSuite() { images_ = new MasteredImages; }
  static void TearDownTestSuite() {
    delete images_;
    images_ = nullptr;
  }

  void SetUp() override {
    const Variant& v = GetParam();
    source_ = std::make_unique<MemorySource>(images_->image(v.tree, v.options + " -V GRELM_TEST"));
    MountResult mounted = CdVolume::mount(*source_);
    ASSERT_EQ(mounted.status, MountStatus::kMounted);
    volume_ = std::move(mounted.volume);
  }

  fs::path folder() const { return images_->folder(GetParam().tree); }
  bool posix() const { return GetParam().names == NameSource::kRockRidge; }

  std::string shown_name(const fs::path& path) const {
    std::string name = path.filename().string();
    if (GetParam().upper_case) {
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    return name;
  }

  // Checks `node` against the folder `path`, and everything below.
  void expect_same_tree(const Attributes& node, const fs::path& path) {
    Listing listing;
    ASSERT_EQ(volume_->list(node.id, listing), Status::kOk) << path;
    std::map<std::string, fs::path> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      if (entry.is_symlink() && !posix()) continue;  // only Rock Ridge records links
      expected.emplace(shown_name(entry.path()), entry.path());
    }
    std::map<std::string, Attributes> shown;
    for (const Entry& entry : *listing) shown.emplace(entry.name, entry.attributes);
    ASSERT_EQ(shown.size(), listing->size()) << "duplicate names in " << path;
    std::set<std::string> expected_names, shown_names;
    for (const auto& [name, _] : expected) expected_names.insert(name);
    for (const auto& [name, _] : shown) shown_names.insert(name);
    ASSERT_EQ(shown_names, expected_names) << path;

    for (const auto& [name, entry_path] : expected) {
      const Attributes& attributes = shown.at(name);
      expect_same_entry(node, name, attributes, entry_path);
      if (attributes.type == NodeType::kDirectory) expect_same_tree(attributes, entry_path);
    }
  }

  void expect_same_entry(const Attributes& parent, const std::string& name,
                         const Attributes& attributes, const fs::path& path) {
    SCOPED_TRACE(path.string());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    Attributes looked_up;
    ASSERT_EQ(volume_->lookup(parent.id, name, looked_up), Status::kOk);
    EXPECT_EQ(looked_up.id, attributes.id);
    EXPECT_EQ(attributes.modified.seconds, st.st_mtim.tv_sec);
    if (posix()) {
      EXPECT_EQ(attributes.mode, st.st_mode);
    } else {
      EXPECT_EQ(attributes.mode, S_ISDIR(st.st_mode) ? (S_IFDIR | 0555) : (S_IFREG | 0444));
      EXPECT_EQ(attributes.accessed, attributes.modified);
      EXPECT_EQ(attributes.changed, attributes.modified);
    }
    if (S_ISDIR(st.st_mode)) {
      ASSERT_EQ(attributes.type, NodeType::kDirectory);
      // xorriso records 1, "not counted", as the reader says without Rock Ridge.
      EXPECT_EQ(attributes.links, 1u);
      NodeId up = 0;
      EXPECT_EQ(volume_->parent(attributes.id, up), Status::kOk);
      EXPECT_EQ(up, parent.id);
    } else if (S_ISLNK(st.st_mode)) {
      ASSERT_EQ(attributes.type, NodeType::kSymlink);
      std::string target;
      EXPECT_EQ(volume_->read_link(attributes.id, target), Status::kOk);
      EXPECT_EQ(target, fs::read_symlink(path).string());
      EXPECT_EQ(attributes.size, target.size());
    } else {
      ASSERT_EQ(attributes.type, NodeType::kFile);
      EXPECT_EQ(attributes.size, static_cast<std::uint64_t>(st.st_size));
      if (posix()) {
        EXPECT_EQ(attributes.links, st.st_nlink);
      }
      EXPECT_EQ(read_all(*volume_, attributes), testing::read_file(path));
    }
  }

  static MasteredImages* images_;
  std::unique_ptr<MemorySource> source_;
  std::unique_ptr<CdVolume> volume_;
};

MasteredImages* XorrisoVolumeTest::images_ = nullptr;

TEST_P(XorrisoVolumeTest, ShowsTheSourceFolder) {
  EXPECT_EQ(volume_->names(), GetParam().names);
  Attributes root;
  ASSERT_EQ(volume_->attributes(kRootNode, root), Status::kOk);
  EXPECT_EQ(root.id, kRootNode);
  EXPECT_EQ(root.type, NodeType::kDirectory);
  expect_same_tree(root, folder());
}

TEST_P(XorrisoVolumeTest, NodeNumbersAreUniqueAndStable) {
  std::set<NodeId> seen = {kRootNode};
  std::vector<NodeId> directories = {kRootNode};
  while (!directories.empty()) {
    const NodeId directory = directories.back();
    directories.pop_back();
    Listing listing;
    ASSERT_EQ(volume_->list(directory, listing), Status::kOk);
    for (const Entry& entry : *listing) {
      EXPECT_TRUE(seen.insert(entry.attributes.id).second) << entry.name;
      Attributes again;
      ASSERT_EQ(volume_->attributes(entry.attributes.id, again), Status::kOk);
      EXPECT_EQ(again.id, entry.attributes.id);
      EXPECT_EQ(again.size, entry.attributes.size);
      if (entry.attributes.type == NodeType::kDirectory) directories.push_back(entry.attributes.id);
    }
  }
  EXPECT_GT(seen.size(), 5u);
}

TEST_P(XorrisoVolumeTest, LabelIsTheVolumeIdentifier) { EXPECT_EQ(volume_->label(), "GRELM_TEST"); }

INSTANTIATE_TEST_SUITE_P(
    Variants, XorrisoVolumeTest,
    ::testing::Values(
        Variant{"rock_ridge_joliet", "-R -J -joliet-long", Tree::kRich, NameSource::kRockRidge,
                false},
        Variant{"rock_ridge", "-R", Tree::kRich, NameSource::kRockRidge, false},
        Variant{"rock_ridge_relocated", "-R -J -rr_reloc_dir rr_moved", Tree::kRich,
                NameSource::kRockRidge, false},
        Variant{"rock_ridge_hidden_relocation", "-R -hide-rr-moved", Tree::kRich,
                NameSource::kRockRidge, false},
        Variant{"joliet", "--norock -J -joliet-long", Tree::kRich, NameSource::kJoliet, false},
        Variant{"iso", "--norock", Tree::kPlain, NameSource::kIso, true},
        Variant{"iso_untranslated", "--norock -U", Tree::kPlain, NameSource::kIso, false}),
    case_name<Variant>);

}  // namespace
}  // namespace grelm::cdfs
