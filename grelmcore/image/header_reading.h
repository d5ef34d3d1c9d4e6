// Reading and validating the header of an image file.
#pragma once

#include <cstdint>
#include <optional>

#include "facts/image_format.h"

namespace grelm::image {

// The decoded header of `path` when the file is an image under `rule`; the file is closed again.
std::optional<ImageHeader> read_valid_header(const char* path, VersionRule rule);

// The maker an image shows when its header names none.
inline constexpr char kUnknownMaker[] = "Unknow";

// ImageInfo.format of an image type: 0 audio, 1 data, 2 video.
std::int32_t format_of(std::uint16_t image_type);

}  // namespace grelm::image
