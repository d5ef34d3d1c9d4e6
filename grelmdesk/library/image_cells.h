// The texts of an image row's columns Size to Path, from the image's description and length.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "grelmcore/grelmcore.h"

namespace grelmdesk {

enum ImageColumn { kTitle, kSize, kMaker, kFormat, kDate, kCompress, kPassword, kPath };
inline constexpr int kImageColumnCount = 8;

using ImageCells = std::array<std::string, kImageColumnCount>;

// `info` is null when gm_info failed: every column but the title then reads "Invalid".
ImageCells image_cells(const std::string& title, const std::string& path, const ImageInfo* info,
                       std::uint64_t file_length);

std::string size_text(std::uint64_t file_length);
std::string format_text(std::int32_t format);

// Describes the image at `path` as the list shows it: gm_info into a cleared record and the
// file's length (0 when it cannot be opened).
ImageCells describe_image(const std::string& title, const std::string& path);

}  // namespace grelmdesk
