// The --checksums option of the commands that write images: pack, mkiso and mirror.
#pragma once

#include "tools/grelm/args.h"

namespace grelm::cli {

inline constexpr Option kChecksumsOption{"checksums", false};

// Sets the library's image writer to add a checksum trailer when --checksums is given.
void use_writer_checksums(const Args& args);

}  // namespace grelm::cli
