// Property test: random trees of names, depths and sizes build into file systems that the real
// readers accept and extract to the source byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "grelmcore/grelmcore.h"
#include "iso_test_support.h"
#include "peer_checks.h"

namespace grelm::test {
namespace {

// Characters that names are drawn from: plain, blanks, the ones ISO 9660 names treat specially,
// and a few beyond ASCII.
const std::vector<std::string> kNameCharacters = {
    "a",       "b", "Z", "q", "0", "7", " ", ".",        "#",        "~",
    "-",       "_", ";", "(", "'", "+", "=", "\xC3\xA9", "\xC3\xBC", "\xE6\x97\xA5",
    "\xCE\xA9"};

class RandomTree {
 public:
  explicit RandomTree(std::uint32_t seed) : random_(seed) {}

  void fill(const std::string& folder, int depth) {
    std::set<std::string> used;
    const int count = pick(0, depth == 0 ? 12 : 7);
    for (int k = 0; k < count; ++k) {
      const std::string name = unique_name(used);
      const bool folder_entry = depth < 11 && pick(0, 3) == 0;
      if (folder_entry) {
        make_folder(folder + "/" + name);
        fill(folder + "/" + name, depth + 1);
      } else {
        make_file(folder + "/" + name, size(), static_cast<std::uint32_t>(random_()));
      }
    }
  }

  // Each seed also gets one chain deep enough to be moved into rr_moved.
  void deep_chain(const std::string& folder) {
    std::string path = folder;
    for (int depth = pick(8, 12); depth > 0; --depth) {
      std::set<std::string> none;
      path += "/" + unique_name(none);
      make_folder(path);
    }
    make_file(path + "/leaf", size(), 3);
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::size_t size() {
    static constexpr std::size_t kEdges[] = {0, 1, 2047, 2048, 2049, 32767, 32768, 32769, 65536};
    if (pick(0, 2) == 0) return kEdges[pick(0, 8)];
    return static_cast<std::size_t>(pick(0, 100'000));
  }

  // Unique within the folder in its first 64 characters, as Joliet needs.
  std::string unique_name(std::set<std::string>& used) {
    for (;;) {
      std::string name;
      std::string head;
      const int length = pick(1, pick(0, 4) == 0 ? 90 : 20);
      for (int i = 0; i < length; ++i) {
        name += kNameCharacters[static_cast<std::size_t>(pick(0, kNameCharacters.size() - 1))];
        if (i == 63) head = name;
      }
      if (head.empty()) head = name;
      if (name == "." || name == ".." || name == "rr_moved" || !used.insert(head).second) continue;
      return name;
    }
  }

  std::mt19937 random_;
};

TEST(RandomTrees, BuildIntoFileSystemsTheReadersAccept) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchDir dir;
    const std::string source = dir.file("source");
    make_folder(source);
    RandomTree tree(seed);
    tree.fill(source, 0);
    tree.deep_chain(source);
    const std::string image = dir.file("random.gmd");
    ASSERT_EQ(gm_mkisofs(source.c_str(), image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                         static_cast<std::int32_t>(seed % 2)),
              1);
    const std::string iso = dir.file("random.iso");
    save_iso_of_image(image, iso);
    check_with_peer_readers(source, iso, dir.file("out"));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace grelm::test
