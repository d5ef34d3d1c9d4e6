// The image list's cell texts.
#include "grelmdesk/library/image_cells.h"

#include <gtest/gtest.h>

#include <cstring>

namespace grelmdesk {
namespace {

// Checks how an image's description becomes the texts of the list's columns, from single values up
// to a whole row, including a row with no description.
TEST(ImageCells, SizeTexts) {
  // Below 1048576 bytes the text has two decimals, so 1048575 rounds to "1.00 MB"; from there on
  // it is whole megabytes, with 1.5 rounded up to 2.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {524288, "0.50 MB"},          {0, "0.00 MB"},   {1048575, "1.00 MB"}, {1048576, "1 MB"},
      {700ull * 1048576, "700 MB"}, {1572864, "2 MB"}};
  for (const auto& [length, text] : cases) {
    EXPECT_EQ(size_text(length), text) << length;
  }
}

TEST(ImageCells, FormatTexts) {
  EXPECT_EQ(format_text(0), "Audio");
  EXPECT_EQ(format_text(1), "Data");
  EXPECT_EQ(format_text(2), "Video");
  EXPECT_EQ(format_text(7), "Video");
}

TEST(ImageCells, ColumnsFromTheDescription) {
  ImageInfo info{};
  std::strcpy(info.maker, "Tessal");
  // Years count from 1900 and months from 0, so 102 and 0 become 2002-01.
  info.year = 102;
  info.month = 0;
  info.day = 15;
  info.format = 1;
  info.compression = 1;
  info.is_protected = 0;
  const ImageCells cells = image_cells("Disc", "/img/disc.gmd", &info, 524288);
  const ImageCells expected = {"Disc",       "0.50 MB", "Tessal", "Data",
                               "2002-01-15", "Yes",     "No",     "/img/disc.gmd"};
  EXPECT_EQ(cells, expected);
}

TEST(ImageCells, InvalidImageShowsInvalidButTheTitle) {
  // With no description even the path passed in is replaced by "Invalid".
  const ImageCells cells = image_cells("Lost", "/img/lost.gmd", nullptr, 0);
  EXPECT_EQ(cells[kTitle], "Lost");
  for (int column = kSize; column < kImageColumnCount; ++column) {
    EXPECT_EQ(cells[static_cast<std::size_t>(column)], "Invalid") << column;
  }
  EXPECT_EQ(describe_image("Missing", "/nonexistent/file.gmd")[kPath], "Invalid");
}

}  // namespace
}  // namespace grelmdesk
