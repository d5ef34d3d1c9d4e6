// grelm mkiso FOLDER IMAGE: makes an image of a folder's ISO 9660 file system with Rock Ridge
// and Joliet names; options keep links, Unix modes and distinct Joliet names. Every check on the
// command line and the password happens before the image file is created; a failed build says why
// and leaves the image path as it was.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "grelmcore/imaging/isobuilder/mkisofs.h"
#include "platform/folder_containment.h"
#include "tools/grelm/args.h"
#include "tools/grelm/checksums_option.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/files.h"
#include "tools/grelm/password.h"
#include "tools/grelm/progress.h"
#include "tools/grelm/threads.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {
    {"title", true},     {"maker", true},       {"password", false},   {"volume", true},
    {"compress", false}, {"keep-links", false}, {"unix-modes", false}, {"unique-joliet", false},
    kThreadsOption,      kChecksumsOption};

bool source_exists(const char* source) {
  std::error_code error;
  if (std::filesystem::exists(source, error)) return true;
  print_error("cannot read %s: %s", source, error ? error.message().c_str() : "no such file");
  return false;
}

}  // namespace

int run_mkiso(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  use_writer_threads(args);
  use_writer_checksums(args);
  const char* source = args.operand(0);
  const char* image_path = args.operand(1);
  if (!source_exists(source)) return kExitFailure;
  if (platform::lies_inside_folder(source, image_path)) {
    print_error("%s lies inside %s; put the image outside the folder", image_path, source);
    return kExitFailure;
  }

  std::optional<std::string> password;
  if (!read_new_password(args, password)) return kExitFailure;

  if (!check_writable(image_path)) return kExitFailure;
  ProgressBar bar("imaging");
  iso::FolderImageRequest request;
  request.source = source;
  request.image_path = image_path;
  request.title = args.value("title");
  request.maker = args.value("maker");
  request.password = password ? password->c_str() : nullptr;
  request.volume_id = args.value("volume");
  request.progress = bar.callback();
  request.compress = args.has("compress") ? 1 : 0;
  const iso::BuildOptions options{.keep_links = args.has("keep-links"),
                                  .unix_modes = args.has("unix-modes"),
                                  .unique_joliet = args.has("unique-joliet")};
  iso::BuildReport report;
  std::string reason;
  if (!iso::make_folder_image(request, reason, options, &report)) {
    bar.end_line();
    print_error("making %s from %s failed: %s", image_path, source, reason.c_str());
    return kExitFailure;
  }
  bar.complete();
  for (const iso::JolietRename& renamed : report.joliet_renames) {
    std::printf("Joliet name of %s: %s\n", renamed.whole_path.c_str(), renamed.joliet_name.c_str());
  }
  std::printf("Made %s from %s\n", image_path, source);
  return kExitOk;
}

}  // namespace grelm::cli
