// The sample folders written once into a temporary folder, and images mastered from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace grelm::cdfs::testing {

enum class Tree { kRich, kPlain };

class MasteredImages {
 public:
  MasteredImages();

  std::filesystem::path folder(Tree tree) const;
  // The image of `tree` that "xorriso -as mkisofs OPTIONS" makes.
  std::vector<std::uint8_t> image(Tree tree, std::string_view options) const;

 private:
  platform::testing::TempFolder temp_;
};

}  // namespace grelm::cdfs::testing
