// Real readers accept folder images: the file system stored in an image, read back block by
// block, passes isoinfo, xorriso and bsdtar, and extracts to the source byte for byte.
#include <gtest/gtest.h>

#include "grelmcore/grelmcore.h"
#include "iso_test_support.h"
#include "peer_checks.h"

namespace grelm::test {
namespace {

TEST(PeerReaders, AcceptAnAwkwardTreeFromACompressedImage) {
  ScratchDir dir;
  const std::string source = dir.file("source");
  std::string deep = source + "/deep";
  // With the root and "deep" above it, "level 6" is the eighth directory level, the last that ISO
  // 9660 allows. Levels 7 to 10 lie beyond it and have to be moved, yet must extract at their old
  // place.
  for (int depth = 1; depth <= 10; ++depth) {
    deep += "/level " + std::to_string(depth);
    make_folder(deep);
    make_file(deep + "/at depth " + std::to_string(depth) + ".dat", 100 * depth + 1,
              static_cast<std::uint32_t>(depth));
  }
  make_folder(source + "/empty folder");
  make_folder(source + "/odd#dir~with.dots");
  // Sizes 2047, 2048 and 2049 lie around one sector. Pairs such as "a~1.txt" and "a1.txt" stay
  // distinct only if shortening them for ISO 9660 does not merge them.
  const std::pair<const char*, std::size_t> files[] = {
      {"Read Me.txt", 1},
      {"readme", 2047},
      {".profile", 2048},
      {"archive.tar.gz", 2049},
      {"a~1.txt", 3},
      {"a1.txt", 4},
      {"backup.txt.~2~", 5},
      {"#hash#", 6},
      {"trailing.", 7},
      {"many.dots.in.name", 8},
      {"caf\xC3\xA9 \xE2\x82\xAC.txt", 9},
      {"empty", 0},
      {"odd#dir~with.dots/inner file", 70'001},
      {"big", 300'000},
  };
  for (const auto& [name, size] : files) make_file(source + "/" + name, size, 7);
  make_file(source + "/" + std::string(200, 'L') + ".txt", 12'345);
  // The name has 82 characters; Joliet keeps the 60 J's and " jol", while Rock Ridge must give it
  // back whole.
  make_file(source + "/" + std::string(60, 'J') + " joliet cuts this name", 10);

  const std::string image = dir.file("tree.gmd");
  ASSERT_EQ(gm_mkisofs(source.c_str(), image.c_str(), "Tree", "Tests", nullptr, "Awkward Tree",
                       nullptr, 1),
            1);
  const std::string iso = dir.file("tree.iso");
  save_iso_of_image(image, iso);
  check_with_peer_readers(source, iso, dir.file("out"));
  // check_with_peer_readers hands back no output, so isoinfo runs again for the volume name.
  const Program info = run_program({"isoinfo", "-d", "-i", iso});
  EXPECT_NE(info.output.find("Volume id: Awkward Tree"), std::string::npos) << info.output;
}

}  // namespace
}  // namespace grelm::test
