// Reading and validating the header of an image file.
#pragma once

#include <optional>

#include "facts/image_format.h"

namespace grelm::image {

// The decoded header of `path` when the file is an image under `rule`; the file is closed again.
std::optional<ImageHeader> read_valid_header(const char* path, VersionRule rule);

}  // namespace grelm::image
