// Opening an insert's files.
#include "ios/insert_files.h"

#include <cerrno>
#include <optional>
#include <variant>

#include "cdrom/disc_loader.h"
#include "facts/disc/disc_file.h"
#include "platform/mount_table.h"
#include "platform/regular_file.h"

namespace grelm::ios {
namespace {

// The file at `path`, opened; invalid, with the reason in `refusal`, when it cannot be or reading
// it may need a drive. `what` names it in the reason.
UniqueFd open_checked(const std::string& path, const std::string& what, std::string& refusal) {
  UniqueFd file(platform::open_regular_file(path.c_str()));
  if (!file.valid()) {
    refusal = what + " cannot be opened: " + platform::open_error_text(errno);
    return file;
  }
  // Held for the insert, a drive could not answer a read that needs it.
  if (const auto why = platform::why_reading_may_need_a_drive(file.get())) {
    refusal = what + " " + *why + "; copy it to a disk first";
    return UniqueFd();
  }
  return file;
}

}  // namespace

std::vector<VmmServices::Handed> open_files_for_insert(const std::string& path,
                                                       std::string& refusal) {
  if (path.find('\0') != std::string::npos) {
    refusal = "the path holds a zero byte, which no file name has";
    return {};
  }
  UniqueFd image = open_checked(path, "the image", refusal);
  if (!image.valid()) return {};
  std::vector<VmmServices::Handed> files;
  files.push_back({path, std::move(image)});
  // The driver checks the suite's own images itself, whatever their header holds.
  const auto format = platform::disc_format_of(path);
  if (!format || *format == disc::DiscFormat::GrelmImage) return files;

  const auto loaded = platform::load_disc(path);
  if (const auto* fault = std::get_if<std::string>(&loaded)) {
    refusal = *fault;
    return {};
  }
  const disc::Disc& described = std::get<disc::DiscReader>(loaded).disc();
  if (const auto why = disc::beyond_driver_reach(described)) {
    refusal = *why;
    return {};
  }
  for (const disc::DiscFile& named : described.files) {
    // A disc of one file is that file; a sheet's files lie beside it.
    if (named.name == path) continue;
    const std::string beside = disc::path_beside(path, named.name);
    UniqueFd file = open_checked(beside, "the disc's file " + named.name, refusal);
    if (!file.valid()) return {};
    files.push_back({beside, std::move(file)});
  }
  return files;
}

}  // namespace grelm::ios
