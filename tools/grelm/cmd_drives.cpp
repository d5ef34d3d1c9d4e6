// grelm drives: every drive letter in use, with its class, the image in a virtual drive and the
// folder where the drive's files are; then each remembered image the host did not insert again
// at its start, and why.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "grelmcore/grelmcore.h"
#include "platform/drive_letters.h"
#include "platform/remembered_images.h"
#include "platform/virtual_drive_letters.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/host_need.h"

namespace grelm::cli {
namespace {

constexpr char kNone[] = "-";

std::string image_column(platform::DriveLetter letter, std::int32_t drive_class) {
  if (drive_class != kVirtualDrive) return kNone;
  if (gm_filled(letter.upper()) == 0) return "(empty)";
  const std::optional<std::filesystem::path> image = platform::inserted_image(letter);
  return image ? image->string() : "(inserted)";
}

}  // namespace

int run_drives(std::span<char* const> words) {
  const Args args(words, {}, 0);
  std::printf("%-6s %-8s %-40s %s\n", "Drive", "Class", "Image", "Mount point");
  for (std::size_t i = 0; i < platform::DriveLetter::kCount; ++i) {
    const platform::DriveLetter letter = platform::DriveLetter::from_index(i);
    const std::int32_t drive_class = gm_get_type(letter.upper());
    if (drive_class == kFreeLetter) continue;
    const std::optional<std::filesystem::path> folder = platform::root_folder(letter);
    const std::string drive = std::string(1, letter.upper()) + ":";
    std::printf("%-6s %-8s %-40s %s\n", drive.c_str(), drive_class_name(drive_class),
                image_column(letter, drive_class).c_str(), folder ? folder->c_str() : kNone);
  }
  for (std::size_t i = 0; i < platform::DriveLetter::kCount; ++i) {
    const platform::DriveLetter letter = platform::DriveLetter::from_index(i);
    const auto refusal = platform::reinsert_refusal(letter);
    const auto image = platform::remembered_image(letter);
    if (refusal && image) {
      std::printf("%c: %s was not inserted again: %s\n", letter.upper(), image->c_str(),
                  refusal->c_str());
    }
  }
  std::fflush(stdout);
  note_host_not_running();
  return kExitOk;
}

}  // namespace grelm::cli
