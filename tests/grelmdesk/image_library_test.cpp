// The library's operations and their refusals.
#include "grelmdesk/library/image_library.h"

#include <gtest/gtest.h>

namespace grelmdesk {
namespace {

// These tests drive one in-memory library through its category and image operations and check both
// the return values and the state left behind. Categories are addressed by name or by position,
// with the default one at position 0, and images sit inside a category in the order they were
// added. The edits answer true or false, while the lookups answer an empty optional, a null
// pointer or a count of 0 when nothing matches. Each test builds its own library, so no state
// passes between them.
TEST(ImageLibrary, NewLibraryHasOnlyTheDefaultCategory) {
  const CImageLibrary library;
  EXPECT_EQ(library.category_count(), 1);
  EXPECT_EQ(library.category_name(0), "Default category");
  EXPECT_EQ(library.category_name(1), std::nullopt);
  // Positions outside 0 to category_count() - 1 give an empty optional, on the negative side too.
  EXPECT_EQ(library.category_name(-1), std::nullopt);
}

TEST(ImageLibrary, AddAndRenameRefuseNamesPresent) {
  CImageLibrary library;
  EXPECT_TRUE(library.add_category("Games"));
  EXPECT_TRUE(library.add_category("Music"));
  EXPECT_FALSE(library.add_category("Games"));
  EXPECT_FALSE(library.add_category("Default category"));
  EXPECT_TRUE(library.add_category("games"));  // names compare exactly
  EXPECT_FALSE(library.rename_category("Games", "Music"));
  EXPECT_FALSE(library.rename_category("Games", "Default category"));
  // The default category cannot be renamed by this call, even to a free name; its name field can
  // still be set directly through default_category().
  EXPECT_FALSE(library.rename_category("Default category", "Other"));
  EXPECT_TRUE(library.rename_category("Games", "Play"));
  EXPECT_EQ(library.category_name(1), "Play");
  EXPECT_TRUE(library.rename_category("Nowhere", "Fresh"));  // succeeds, changes nothing
  EXPECT_EQ(library.find_category("Fresh"), nullptr);
}

TEST(ImageLibrary, DeleteRemovesTheFirstOfThatName) {
  CImageLibrary library;
  library.add_category("Games");
  library.add_image("Games", "G", "/g.gmd");
  EXPECT_FALSE(library.delete_category("Default category"));
  EXPECT_FALSE(library.delete_category("Nowhere"));
  EXPECT_TRUE(library.delete_category("Games"));
  EXPECT_EQ(library.category_count(), 1);
  // An unknown category counts as 0 images, so this value alone cannot tell a deleted category
  // from an empty one.
  EXPECT_EQ(library.image_count("Games"), 0);
}

TEST(ImageLibrary, ImagesAreKnownByTitleAndPathTogether) {
  CImageLibrary library;
  EXPECT_FALSE(library.add_image("Nowhere", "T", "/t.gmd"));
  EXPECT_TRUE(library.add_image("Default category", "T", "/t.gmd"));
  // An identical title and path pair is accepted again, so the category now holds two equal
  // entries.
  EXPECT_TRUE(library.add_image("Default category", "T", "/t.gmd"));
  EXPECT_TRUE(library.add_image("Default category", "U", "/t.gmd"));
  EXPECT_FALSE(library.remove_image("Default category", "T", "/other.gmd"));
  EXPECT_TRUE(library.remove_image("Default category", "T", "/t.gmd"));
  // Three entries went in and the removal took just one of the equal pair, leaving T at 0 and U at
  // 1.
  EXPECT_EQ(library.image_count("Default category"), 2);
  EXPECT_EQ(library.image_title("Default category", 1), "U");
  EXPECT_EQ(library.image_title("Default category", 2), std::nullopt);
  EXPECT_EQ(library.image_path("Nowhere", 0), std::nullopt);
}

TEST(ImageLibrary, ClearKeepsTheDefaultName) {
  CImageLibrary library;
  // Writing the field bypasses the refusal in rename_category, and the new name is then what the
  // other calls look up.
  library.default_category().name = "Sorted";
  library.add_image("Sorted", "T", "/t.gmd");
  library.add_category("Games");
  library.clear();
  EXPECT_EQ(library.category_count(), 1);
  EXPECT_EQ(library.category_name(0), "Sorted");
  EXPECT_EQ(library.image_count("Sorted"), 0);
}

}  // namespace
}  // namespace grelmdesk
