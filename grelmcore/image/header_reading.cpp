// Header inspection: gm_valid_image, gm_chkpwd and gm_info.
#include "grelmcore/image/header_reading.h"

#include <algorithm>
#include <cstring>

#include "grelmcore/cdaccess/toc_record.h"
#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"

namespace grelm::image {
namespace {

// Copies a 16-byte header text into a record field, with a fallback for an empty one.
template <std::size_t N>
void copy_text(const TextField& field, char (&out)[N], const char* fallback) {
  static_assert(N > kTextFieldSize);
  std::copy(field.begin(), field.end(), out);
  if (out[0] == '\0') std::strcpy(out, fallback);
}

}  // namespace

std::int32_t format_of(std::uint16_t image_type) {
  switch (static_cast<ImageType>(image_type)) {
    case ImageType::Data:
      return 1;
    case ImageType::Video:
      return 2;
    case ImageType::Audio:
    default:
      return 0;
  }
}

std::optional<ImageHeader> read_valid_header(const char* path, VersionRule rule) {
  const File file = File::open_read(path);
  if (!file.is_open()) return std::nullopt;
  HeaderBytes bytes;
  if (file.read_at(0, bytes) != static_cast<std::ptrdiff_t>(kHeaderSize)) return std::nullopt;
  if (!header_is_valid(bytes, rule)) return std::nullopt;
  return decode_header(bytes);
}

}  // namespace grelm::image

namespace image = grelm::image;

int32_t gm_valid_image(const char* path, int32_t* is_protected) {
  const auto header = image::read_valid_header(path, image::VersionRule::Ignore);
  if (!header) return 0;
  if (is_protected != nullptr) *is_protected = header->password_check != 0 ? 1 : 0;
  return 1;
}

int32_t gm_chkpwd(const char* path, const char* password) {
  const auto header = image::read_valid_header(path, image::VersionRule::Ignore);
  return header && image::password_accepted(header->password_check, password) ? 1 : 0;
}

int32_t gm_info(const char* path, ImageInfo* info) {
  const auto header = image::read_valid_header(path, image::VersionRule::Ignore);
  if (!header || info == nullptr) return 0;

  std::memset(info, 0, sizeof(*info));
  image::copy_text(header->title, info->title, image::kNoTitle);
  image::copy_text(header->maker, info->maker, image::kUnknownMaker);
  const image::CreationDate& d = header->date;
  info->year = d.year;
  info->month = d.month;
  info->day = d.day;
  info->hour = d.hour;
  info->minute = d.minute;
  info->second = d.second;
  info->is_protected = header->password_check != 0 ? 1 : 0;
  info->format = image::format_of(header->image_type);
  info->compression = static_cast<int32_t>(header->compression);
  if (header->image_type == static_cast<std::uint16_t>(image::ImageType::Audio)) {
    // A table that announces 100 tracks or more keeps only first and last.
    grelm::cd::toc_from_raw(header->toc, info->toc);
  }
  return 1;
}
