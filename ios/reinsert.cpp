// Re-inserting remembered images through the same control path as a client's insert.
#include "ios/reinsert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "cdrom/disc_loader.h"
#include "facts/image_completeness.h"
#include "facts/image_format.h"
#include "facts/read_fully.h"
#include "facts/unique_fd.h"
#include "ios/host_log.h"
#include "platform/regular_file.h"
#include "platform/remembered_images.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::ios {
namespace {

// What stands where the image file was, when it is no regular file.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something other than a file";
}

// Why a file that is no image of the suite's own cannot go in again: it is no disc of another
// format, or its files no longer hold the disc.
std::optional<std::string> refusal_of_disc(const std::filesystem::path& file) {
  const auto format = platform::disc_format_of(file);
  if (!format || *format == disc::DiscFormat::GrelmImage || *format == disc::DiscFormat::None) {
    return "the file is no longer a valid image";
  }
  const auto loaded = platform::load_disc(file);
  if (const auto* fault = std::get_if<std::string>(&loaded))
    return "the disc cannot be read: " + *fault;
  return std::nullopt;
}

// Why the image cannot go in again without its user, or nothing when it can.
std::optional<std::string> refusal_of(const std::filesystem::path& image) {
  struct stat status {};
  if (::stat(image.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "the image file is gone";
    return std::string("the image file cannot be reached: ") + std::strerror(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return std::string("its path names ") + kind_of(status.st_mode) + " now, not an image file";
  }
  const UniqueFd file(platform::open_regular_file(image.c_str()));
  if (!file.valid()) {
    return "the image file cannot be opened: " + platform::open_error_text(errno);
  }
  image::HeaderBytes bytes{};
  const ReadResult read = pread_fully(file.get(), 0, bytes);
  if (read.stop == ReadStop::Error) {
    return std::string("the image file cannot be read: ") + std::strerror(read.error);
  }
  if (!read.filled() || !image::header_is_valid(bytes, image::VersionRule::Require)) {
    return refusal_of_disc(image);
  }
  if (const auto incomplete = image::incompleteness_of_file(file.get())) {
    return "the image is incomplete: it " + *incomplete;
  }
  if (image::decode_header(bytes).password_check != 0) {
    return "it is protected by a password; insert it again with grelm insert --password";
  }
  return std::nullopt;
}

}  // namespace

void reinsert_remembered_images(ControlDevices& control, const std::vector<char>& letters) {
  for (const char letter : letters) {
    const auto drive = platform::DriveLetter::from_char(letter);
    if (!drive) continue;
    const auto image = platform::remembered_image(*drive);
    if (!image) continue;
    std::optional<std::string> refusal = refusal_of(*image);
    if (!refusal) refusal = control.insert_image(letter, image->string());
    if (refusal) {
      // The image stays remembered, so that a later start may insert it once it is back.
      platform::note_reinsert_refusal(*drive, *refusal);
      host_log("did not insert " + image->string() + " into " + letter + ": again: " + *refusal);
    } else {
      host_log("inserted " + image->string() + " into " + letter + ": again");
    }
  }
}

}  // namespace grelm::ios
