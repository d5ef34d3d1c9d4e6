// The --checksums option of the commands that write images: pack, mkiso and mirror.
#pragma once

#include "tools/grelm/args.h"

namespace grelm::cli {

inline constexpr Option kChecksumsOption{"checksums", false};

// Has the library add a checksum trailer to the images it writes when --checksums is given.
void use_writer_checksums(const Args& args);

}  // namespace grelm::cli
