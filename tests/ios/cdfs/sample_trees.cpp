// Writing the fixture folders.
#include "tests/ios/cdfs/sample_trees.h"

#include <string>

#include "tests/ios/cdfs/xorriso_image.h"

namespace grelm::cdfs::testing {

namespace fs = std::filesystem;

void write_rich_tree(const fs::path& root) {
  write_file(root / "small.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  set_mtime(root / "small.txt", 1'000'000'000);
  write_file(root / "empty", {});
  write_file(root / "README", pattern(100, 1));
  set_mtime(root / "README", 946'684'800, 500'000'000);
  write_file(root / "one_sector.bin", pattern(2048, 2));
  write_file(root / "odd.bin", pattern(2049, 3));
  write_file(root / "odd2.bin", pattern(4095, 4));
  write_file(root / "big.bin", pattern(kBigFileSize, 5));
  write_file(root / "exec.sh", pattern(10, 6));
  fs::permissions(root / "exec.sh", fs::perms(0755));
  write_file(root / "private.txt", pattern(11, 7));
  fs::permissions(root / "private.txt", fs::perms(0600));
  write_file(root / "Grüße – ünïcødé.txt", pattern(12, 8));
  write_file(
      root / "A Long File Name With Spaces, Well Over Sixty-Four Characters, For Both Trees.txt",
      pattern(13, 9));
  write_file(root / "dir" / "sub" / "file.txt", pattern(5000, 10));
  fs::create_directories(root / "dir" / "sub" / "empty_dir");
  fs::create_symlink("small.txt", root / "link_to_small");
  fs::create_symlink("../small.txt", root / "dir" / "up_link");
  fs::create_symlink("/etc/hostname", root / "dir" / "abs_link");
  fs::create_symlink("does/not/exist", root / "dangling");
  for (int k = 0; k < 300; ++k) {
    write_file(root / "many" / ("file_" + std::to_string(k) + ".dat"),
               pattern(static_cast<std::size_t>(k), static_cast<std::uint32_t>(100 + k)));
  }
  fs::path deep = root;
  for (int level = 1; level <= kDeepLevels; ++level) deep /= "d" + std::to_string(level);
  write_file(deep / "leaf.txt", pattern(77, 11));
}

void write_plain_tree(const fs::path& root) {
  write_file(root / "readme", pattern(100, 20));
  write_file(root / "file.txt", pattern(6, 21));
  write_file(root / "empty.dat", {});
  write_file(root / "odd.bin", pattern(2049, 22));
  write_file(root / "data.bin", pattern(1024 * 1024 + 1, 23));
  write_file(root / "docs" / "notes.txt", pattern(300, 24));
  write_file(root / "docs" / "sub" / "deep.txt", pattern(301, 25));
  set_mtime(root / "file.txt", 1'000'000'000);
}

}  // namespace grelm::cdfs::testing
