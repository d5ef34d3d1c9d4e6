// Opening an image for a walk over its blocks.
#include "tools/grelm/image_blocks.h"

#include <cstdint>

#include "tools/grelm/diagnostics.h"
#include "tools/grelm/files.h"

namespace grelm::cli {

ImageBlocks open_image_blocks(const char* path) {
  if (!check_readable(path)) return nullptr;
  std::int32_t header_valid = 0;
  ImageBlocks blocks(gm_open_blocks(path, &header_valid));
  if (!blocks) {
    if (header_valid == 0) {
      print_not_image(path);
    } else {
      print_error("cannot read the index of %s", path);
    }
  }
  return blocks;
}

}  // namespace grelm::cli
