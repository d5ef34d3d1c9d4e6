// --checksums on the command line.
#include "tools/grelm/checksums_option.h"

#include "grelmcore/image/writer.h"

namespace grelm::cli {

void use_writer_checksums(const Args& args) {
  image::ImageWriter::process_writer().set_checksums(args.has("checksums"));
}

}  // namespace grelm::cli
