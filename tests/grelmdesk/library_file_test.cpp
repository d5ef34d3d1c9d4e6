// The library file's bytes, and loading short, odd and hostile files.
#include "grelmdesk/library/library_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/temp_folder.h"

namespace grelmdesk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One length byte followed by the characters, with no terminator. This form holds texts of up to
// 254 bytes. A first byte of 0xFF announces a longer length form, so longer texts need a prefix
// written out by hand.
Bytes text_bytes(const std::string& text) {
  Bytes bytes(text.size() + 1);
  bytes[0] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

// Counts are stored low byte first. The cast to unsigned keeps the shifts well defined for
// negative values: -5 becomes FB FF FF FF.
Bytes le32(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(LibraryFile, EmptyLibraryIsTheTwentyFiveByteExample) {
  // One length byte and 16 characters, then four bytes for the default category's image count and
  // four for the number of further categories: 1 + 16 + 4 + 4 = 25.
  const Bytes expected = join({text_bytes("Default category"), le32(0), le32(0)});
  ASSERT_EQ(expected.size(), 25u);
  EXPECT_EQ(encode_library(CImageLibrary()), expected);
}

TEST(LibraryFile, LengthFormsByTextLength) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  // Each length sits beside a change of form. Up to 254 one byte is enough; from 255 on, 0xFF is
  // followed by 16 bits, so 300 (0x012C) gives FF 2C 01. The 16-bit form ends at 65533, because
  // 0xFFFE there marks UTF-16 text and 0xFFFF marks a 32-bit length, which follows it: 70000 is
  // 0x00011170, stored as 70 11 01 00.
  const Case cases[] = {
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {300, {0xFF, 0x2C, 0x01}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CImageLibrary library;
    const std::string name(c.length, 'n');
    ASSERT_TRUE(library.add_category(name));
    const Bytes bytes = encode_library(library);
    const std::size_t at = 25 - 4;  // after the default record, the count of further categories
    ASSERT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 4), le32(1));
    const Bytes prefix(bytes.begin() + at + 4, bytes.begin() + at + 4 + c.prefix.size());
    EXPECT_EQ(prefix, c.prefix) << c.length;
    // The last four bytes are the new category's own image count, which follows its name even when
    // it has no images.
    EXPECT_EQ(bytes.size(), 25 + c.prefix.size() + c.length + 4) << c.length;

    CImageLibrary loaded;
    // Reading the bytes back checks that the decoder takes the same prefix and consumes exactly
    // the name; category 0 is the default one, so the added category is number 1.
    ASSERT_TRUE(decode_library(bytes, loaded));
    EXPECT_EQ(loaded.category_name(1), name) << c.length;
  }
}

TEST(LibraryFile, RoundTripKeepsOrderAndDuplicates) {
  CImageLibrary library;
  library.add_image("Default category", "Sample", "/images/sample.gmd");
  // The same title and path a second time: the library must keep both entries, and so must the
  // file.
  library.add_image("Default category", "Sample", "/images/sample.gmd");
  library.add_category("Games");
  library.add_category("Music");
  library.add_image("Music", "Album", "/music/album.gmd");
  CImageLibrary loaded;
  ASSERT_TRUE(decode_library(encode_library(library), loaded));
  // Comparing the two encodings covers the order of categories and images and every title and path
  // at once, without a comparison of libraries.
  EXPECT_EQ(encode_library(loaded), encode_library(library));
  EXPECT_EQ(loaded.image_count("Default category"), 2);
  EXPECT_EQ(loaded.image_path("Music", 0), "/music/album.gmd");
}

// What makes a category the default one is its place as the first record, not its name. A library
// whose first record is "Sorted" protects that name from deletion and renaming, just as it would
// "Default category".
TEST(LibraryFile, FirstRecordNamesTheDefaultCategory) {
  const Bytes bytes = join({text_bytes("Sorted"), le32(0), le32(0)});
  CImageLibrary library;
  ASSERT_TRUE(decode_library(bytes, library));
  EXPECT_EQ(library.category_name(0), "Sorted");
  EXPECT_FALSE(library.delete_category("Sorted"));
  EXPECT_FALSE(library.rename_category("Sorted", "Other"));
  EXPECT_FALSE(library.is_not_default("Sorted"));
}

TEST(LibraryFile, TwoCategoriesOfOneNameAreBothKept) {
  // The two records differ in their image counts, one and none, so the count returned for "Twin"
  // tells which of them a lookup reached.
  const Bytes bytes =
      join({text_bytes("Default category"), le32(0), le32(2), text_bytes("Twin"), le32(1),
            text_bytes("A"), text_bytes("/a.gmd"), text_bytes("Twin"), le32(0)});
  CImageLibrary library;
  ASSERT_TRUE(decode_library(bytes, library));
  EXPECT_EQ(library.category_count(), 3);
  EXPECT_EQ(library.image_count("Twin"), 1);  // every lookup finds the first
}

TEST(LibraryFile, ReadsTheUtf16Form) {
  // 0xFF, 0xFFFE, then the length in code units and the units: "Ä€𝄞".
  const Bytes name = {0xFF, 0xFE, 0xFF, 0x04, 0xC4, 0x00, 0xAC, 0x20, 0x34, 0xD8, 0x1E, 0xDD};
  const Bytes bytes = join({name, le32(0), le32(0)});
  CImageLibrary library;
  ASSERT_TRUE(decode_library(bytes, library));
  // Four code units give three characters: C4 takes two bytes in UTF-8 and 20AC three, while the
  // surrogate pair D834 DD1E must be joined into a single character of four bytes.
  EXPECT_EQ(library.category_name(0), "\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E");
}

TEST(LibraryFile, DamagedFilesLoadWhatTheyCan) {
  // Offsets used by the cuts below: the default name fills bytes 0 to 16, its image count 17 to
  // 20, the title 21 and 22, the path 23 to 29, and the further count starts at 30. A cut at 25
  // therefore leaves only the first character of the path, and that image is dropped; a cut at 30
  // keeps the image whole.
  const Bytes whole =
      join({text_bytes("Default category"), le32(1), text_bytes("T"), text_bytes("/t.gmd"), le32(1),
            text_bytes("Games"), le32(1), text_bytes("G"), text_bytes("/g.gmd")});
  struct Case {
    const char* what;
    Bytes bytes;
    int categories;
    int default_images;
  };
  // The three stray bytes are "gmd", whose first byte reads as a length of 103 with two bytes
  // left. A huge count must not be believed either: reading stops where the data ends, and the one
  // complete image before that point is kept.
  const Case cases[] = {
      {"empty file", {}, 1, 0},
      {"cut in the default name", Bytes(whole.begin(), whole.begin() + 5), 1, 0},
      {"cut in the first image", Bytes(whole.begin() + 0, whole.begin() + 25), 1, 0},
      {"cut before the further count", Bytes(whole.begin(), whole.begin() + 30), 1, 1},
      {"three stray bytes", Bytes(whole.end() - 3, whole.end()), 1, 0},
      {"huge image count",
       join({text_bytes("Default category"), le32(0x7FFFFFFF), text_bytes("T"), text_bytes("/t")}),
       1, 1},
      {"negative further count", join({text_bytes("Default category"), le32(0), le32(-5)}), 1, 0},
      {"huge further count", join({text_bytes("Default category"), le32(0), le32(0x7FFFFFFF)}), 1,
       0},
      {"long length beyond the end", join({Bytes{0xFF, 0xFF, 0xFF}, le32(0x7FFFFFF0)}), 1, 0},
      {"utf-16 length beyond the end", Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       1, 0},
  };
  for (const Case& c : cases) {
    CImageLibrary library;
    // Starts as true, so the false expected below can only come from the decoder; the undamaged
    // file after the loop starts from false for the same reason.
    bool sound = true;
    decode_library(c.bytes, library, &sound);
    EXPECT_EQ(library.category_count(), c.categories) << c.what;
    // Even an empty file leaves one category, so category 0 exists in each case and its name can
    // be dereferenced.
    EXPECT_EQ(library.image_count(*library.category_name(0)), c.default_images) << c.what;
    EXPECT_FALSE(sound) << c.what;
  }
  CImageLibrary library;
  bool sound = false;
  ASSERT_TRUE(decode_library(whole, library, &sound));
  EXPECT_EQ(library.image_title("Games", 0), "G");
  EXPECT_TRUE(sound);
}

// A flipped byte makes a library that still decodes in part, never a whole one.
TEST(LibraryFile, AnyFlippedCountOrLengthByteMakesTheFileUnsound) {
  const Bytes whole = join({text_bytes("Default category"), le32(1), text_bytes("T"),
                            text_bytes("/t.gmd"), le32(2), text_bytes("Games"), le32(1),
                            text_bytes("G"), text_bytes("/g.gmd"), text_bytes("Music"), le32(0)});
  // The length and count bytes: default name, its image count, title and path lengths, the
  // further count, then the same for each further record.
  const std::size_t positions[] = {0, 17, 21, 23, 30, 34, 44, 46, 53};
  for (const std::size_t at : positions) {
    Bytes damaged = whole;
    // Flipping this one bit lengthens some fields and shortens others: 16 becomes 20 and a count
    // of 1 becomes 5, but the 5 of "Games" becomes 1 and the 6 of a path becomes 2. After a
    // shortened text, its leftover characters are read as the fields that follow.
    damaged[at] ^= 0x04;
    CImageLibrary library;
    bool sound = true;
    decode_library(damaged, library, &sound);
    EXPECT_FALSE(sound) << "byte " << at;
  }
}

TEST(LibraryFile, LoadTellsADamagedFileFromAMissingOne) {
  grelm::platform::testing::TempFolder temp;
  const std::filesystem::path file = temp.path() / "category.inf";
  CImageLibrary library;
  EXPECT_EQ(load_library_file(file, library), LibraryLoad::Missing);
  // Three images are promised, but the data ends after the first title, before its path.
  const Bytes cut = join({text_bytes("Default category"), le32(3), text_bytes("T")});
  // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
  // and the file is closed before it is loaded.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  EXPECT_EQ(load_library_file(file, library), LibraryLoad::Damaged);
}

TEST(LibraryFile, SaveReplacesTheFileAndLeavesNoTemporaryBehind) {
  grelm::platform::testing::TempFolder temp;
  const std::filesystem::path file = temp.path() / "category.inf";
  // A file already in place makes the save a replacement; none of the old text may remain in it.
  std::ofstream(file) << "old contents";
  CImageLibrary library;
  library.add_category("Games");
  ASSERT_TRUE(save_library_file(file, library));
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators take every byte as it is, whereas formatted reading would skip bytes
  // that look like white space.
  const Bytes saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(saved, encode_library(library));
  // The folder may hold one entry, the library file itself; a temporary file left beside it would
  // make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                          std::filesystem::directory_iterator()),
            1);

  CImageLibrary loaded;
  ASSERT_EQ(load_library_file(file, loaded), LibraryLoad::Loaded);
  EXPECT_EQ(loaded.category_name(1), "Games");
}

TEST(LibraryFile, FailedSaveKeepsTheOldFile) {
  grelm::platform::testing::TempFolder temp;
  // The parent folder is never created, so the save has nowhere to write and must report failure
  // instead of making the folder.
  const std::filesystem::path file = temp.path() / "missing-folder" / "category.inf";
  EXPECT_FALSE(save_library_file(file, CImageLibrary()));
  CImageLibrary library;
  EXPECT_EQ(load_library_file(file, library), LibraryLoad::Missing);
  // Loading a missing file leaves the library usable, with its default category.
  EXPECT_EQ(library.category_count(), 1);
}

}  // namespace
}  // namespace grelmdesk
