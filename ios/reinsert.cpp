// Re-inserting remembered images through the same control path as a client's insert.
#include "ios/reinsert.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/image_format.h"
#include "ios/host_log.h"
#include "platform/remembered_images.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::ios {
namespace {

// Why the image cannot go in again without its user, or nothing when it can.
std::optional<std::string> refusal_of(const std::filesystem::path& image) {
  struct stat status {};
  if (::stat(image.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return "the image file is gone";
  }
  image::HeaderBytes bytes{};
  std::ifstream file(image, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file || !image::header_is_valid(bytes, image::VersionRule::Require)) {
    return "the file is no longer a valid image";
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
    if (!refusal) {
      // As the library sends it: the path's bytes, their count telling its length.
      const std::string path = image->string();
      const std::vector<std::uint8_t> input(path.begin(), path.end());
      std::array<std::uint8_t, drives::kLetterBufferSize> output{};
      store_le32(output.data(), static_cast<std::uint8_t>(letter));
      control.grelm98_request(drives::kRequestInsert, input, output);
      if (!platform::inserted_image(*drive)) refusal = "the driver refused the image";
    }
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
