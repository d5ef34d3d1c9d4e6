// --checksums on the command line.
#include "tools/grelm/checksums_option.h"

#include "grelmcore/grelmcore_tools.h"

namespace grelm::cli {

void use_writer_checksums(const Args& args) {
  gm_set_image_checksums(args.has("checksums") ? 1 : 0);
}

}  // namespace grelm::cli
