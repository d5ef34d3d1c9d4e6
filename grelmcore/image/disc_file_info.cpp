// gm_disc_file_info: a disc file of another format described as the image it packs into.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <variant>

#include "cdrom/disc_loader.h"
#include "facts/disc/disc_as_image.h"
#include "facts/disc/disc_file.h"
#include "facts/utf8_cut.h"
#include "grelmcore/cdaccess/toc_record.h"
#include "grelmcore/common/reason_text.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmcore/image/header_reading.h"

namespace {

namespace disc = grelm::disc;

// The header date of a file that has none: its modification time, in local time.
void date_from_file(const char* path, ImageInfo& info) {
  struct stat status {};
  std::tm local{};
  if (::stat(path, &status) != 0 || ::localtime_r(&status.st_mtime, &local) == nullptr) return;
  info.year = static_cast<std::uint8_t>(local.tm_year);
  info.month = static_cast<std::uint8_t>(local.tm_mon);
  info.day = static_cast<std::uint8_t>(local.tm_mday);
  info.hour = static_cast<std::uint8_t>(local.tm_hour);
  info.minute = static_cast<std::uint8_t>(local.tm_min);
  info.second = static_cast<std::uint8_t>(local.tm_sec);
}

void describe(const char* path, const disc::Disc& described, ImageInfo& info) {
  std::memset(&info, 0, sizeof info);
  // No header gives a title: the file's name without its extension stands for it.
  const std::string title = std::filesystem::path(path).stem().string();
  std::memcpy(info.title, title.data(), grelm::utf8_cut_length(title, sizeof info.title - 1));
  std::strcpy(info.maker, grelm::image::kUnknownMaker);
  date_from_file(path, info);
  const grelm::image::ImageType type = disc::image_type_of(described);
  info.format = grelm::image::format_of(static_cast<std::uint16_t>(type));
  if (type == grelm::image::ImageType::Audio) {
    grelm::cd::toc_from_raw(disc::raw_toc_of(described), info.toc);
  }
}

}  // namespace

int32_t gm_disc_file_info(const char* path, ImageInfo* info, char* reason, uint32_t reason_size) {
  return grelm::answer_with_reason(reason, reason_size, [&]() -> std::string {
    if (path == nullptr || info == nullptr) return "names no file";
    auto loaded = grelm::platform::load_disc(path);
    if (auto* cause = std::get_if<std::string>(&loaded)) return std::move(*cause);
    const disc::Disc& described = std::get<disc::DiscReader>(loaded).disc();
    if (const auto why = disc::beyond_driver_reach(described)) return path + (": " + *why);
    describe(path, described, *info);
    return {};
  });
}
