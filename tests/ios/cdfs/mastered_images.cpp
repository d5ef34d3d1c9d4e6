// The sample folders and their images.
#include "tests/ios/cdfs/mastered_images.h"

#include "tests/ios/cdfs/sample_trees.h"
#include "tests/ios/cdfs/xorriso_image.h"

namespace grelm::cdfs::testing {

// Fills both sample folders on construction, so image can master either tree without writing it
// first.
MasteredImages::MasteredImages() {
  write_rich_tree(folder(Tree::kRich));
  write_plain_tree(folder(Tree::kPlain));
}

std::filesystem::path MasteredImages::folder(Tree tree) const {
  return temp_.path() / (tree == Tree::kRich ? "rich" : "plain");
}

// Each call passes the same image.iso path, beside the tree folders, so calls on one object share
// that file.
std::vector<std::uint8_t> MasteredImages::image(Tree tree, std::string_view options) const {
  return master_image(folder(tree), options, temp_.path() / "image.iso");
}

}  // namespace grelm::cdfs::testing
