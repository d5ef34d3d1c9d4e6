// The blocks of an image file in index order, through the library, for the commands that walk
// all of them.
#pragma once

#include <memory>

#include "grelmcore/grelmcore_tools.h"

namespace grelm::cli {

struct CloseImageBlocks {
  void operator()(GmImageBlocks* blocks) const { gm_close_blocks(blocks); }
};
using ImageBlocks = std::unique_ptr<GmImageBlocks, CloseImageBlocks>;

// The blocks of `path` when it is a readable image with a valid header; null after a message
// saying why not.
ImageBlocks open_image_blocks(const char* path);

}  // namespace grelm::cli
