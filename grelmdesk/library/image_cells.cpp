// Cell texts in the list's own formats.
#include "grelmdesk/library/image_cells.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "grelmcore/grelmcore_tools.h"

namespace grelmdesk {
namespace {

constexpr double kMegabyte = 1048576.0;
constexpr char kInvalid[] = "Invalid";

std::string yes_no(std::int32_t flag) { return flag != 0 ? "Yes" : "No"; }

std::uint64_t file_length_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    return 0;
  }
  const std::streamoff end = file.tellg();
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

}  // namespace

std::string size_text(std::uint64_t file_length) {
  const double megabytes = static_cast<double>(file_length) / kMegabyte;
  char text[64];
  if (megabytes < 1.0) {
    std::snprintf(text, sizeof text, "%.2f MB", megabytes);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", megabytes);
  }
  return text;
}

std::string format_text(std::int32_t format) {
  switch (format) {
    case 0:
      return "Audio";
    case 1:
      return "Data";
    default:
      return "Video";
  }
}

ImageCells image_cells(const std::string& title, const std::string& path, const ImageInfo* info,
                       std::uint64_t file_length) {
  ImageCells cells;
  cells[kTitle] = title;
  if (info == nullptr) {
    for (int column = kSize; column < kImageColumnCount; ++column) {
      cells[static_cast<std::size_t>(column)] = kInvalid;
    }
    return cells;
  }
  cells[kSize] = size_text(file_length);
  cells[kMaker] = std::string(info->maker, strnlen(info->maker, sizeof info->maker));
  cells[kFormat] = format_text(info->format);
  char date[32];
  std::snprintf(date, sizeof date, "%d-%02d-%02d", info->year + 1900, info->month + 1, info->day);
  cells[kDate] = date;
  cells[kCompress] = yes_no(info->compression);
  cells[kPassword] = yes_no(info->is_protected);
  cells[kPath] = path;
  return cells;
}

ImageCells describe_image(const std::string& title, const std::string& path) {
  ImageInfo info{};
  // A disc of another format shows as the image it packs into.
  const bool valid =
      gm_info(path.c_str(), &info) != 0 || gm_disc_file_info(path.c_str(), &info, nullptr, 0) != 0;
  return image_cells(title, path, valid ? &info : nullptr, valid ? file_length_of(path) : 0);
}

}  // namespace grelmdesk
