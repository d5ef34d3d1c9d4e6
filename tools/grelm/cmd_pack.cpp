// grelm pack SOURCE IMAGE: packs a file of 2,048-byte sectors into an image through the library, or
// (SOURCE a CUE sheet, a TOC file or a raw image) makes an image of its disc. Every check on the
// source and the password happens before the image file is created.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cdrom/disc_loader.h"
#include "facts/disc/disc_format.h"
#include "facts/image_format.h"
#include "grelmcore/grelmcore_tools.h"
#include "tools/grelm/args.h"
#include "tools/grelm/checksums_option.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/cue_pack.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/disc_description.h"
#include "tools/grelm/files.h"
#include "tools/grelm/job_wait.h"
#include "tools/grelm/password.h"
#include "tools/grelm/progress.h"
#include "tools/grelm/threads.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"title", true},     {"maker", true}, {"password", false},
                               {"compress", false}, {"type", true},  kThreadsOption,
                               kChecksumsOption};

struct Source {
  const char* path;
  std::uint64_t size;
  std::uint32_t sectors;
};

std::int32_t image_format_of(const char* name) {
  const std::string type = name != nullptr ? name : "data";
  if (type == "data") return GM_FORMAT_DATA;
  if (type == "video") return GM_FORMAT_VIDEO;
  throw UsageError("--type must be data or video, not '" + type + "'");
}

// The sector count of a source of `size` bytes, or nothing (after a message) when an image
// cannot hold it.
std::optional<std::uint32_t> sector_count_of(const char* path, std::uint64_t size) {
  if (size == 0) {
    print_error("%s is empty", path);
    return std::nullopt;
  }
  if (size % image::kDataSectorSize != 0) {
    print_error("%s is %" PRIu64 " bytes, not a whole number of %zu-byte sectors", path, size,
                image::kDataSectorSize);
    return std::nullopt;
  }
  const std::uint64_t sectors = size / image::kDataSectorSize;
  if (sectors > image::kMaxSectors) {
    print_error("%s has %" PRIu64 " sectors; an image holds at most %" PRIu32, path, sectors,
                image::kMaxSectors);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(sectors);
}

std::optional<Source> open_source(const char* path) {
  const auto size = readable_file_size(path);
  if (!size) return std::nullopt;
  const auto sectors = sector_count_of(path, *size);
  if (!sectors) return std::nullopt;
  return Source{path, *size, *sectors};
}

GmImageFields image_fields(const Args& args, const std::optional<std::string>& password) {
  return {args.value("title"), args.value("maker"), password ? password->c_str() : nullptr,
          args.has("compress") ? 1 : 0};
}

// Writes the whole image; false after a message on failure.
bool write_image(const Source& source, const GmImageFields& fields, std::int32_t format,
                 const GmWriteSettings& writing, const char* image_path) {
  ProgressBar bar("packing");
  const FinishedJob pack(gm_job_pack_sectors(source.path, source.size, image_path, format, &fields,
                                             &writing, nullptr, nullptr),
                         &bar);
  if (!pack.done()) {
    print_error("%s", pack.cause());
    return false;
  }
  bar.complete();
  return true;
}

int pack_cue(const Args& args, const GmWriteSettings& writing, const char* image_path) {
  if (args.value("type") != nullptr) {
    throw UsageError("--type is for images of 2,048-byte sectors; a disc file keeps its own");
  }
  std::optional<std::string> password;
  if (!read_new_password(args, password)) return kExitFailure;
  const GmImageFields fields = image_fields(args, password);
  if (!check_writable(image_path)) return kExitFailure;
  return pack_cue_disc(args.operand(0), fields, writing, image_path) ? kExitOk : kExitFailure;
}

}  // namespace

int run_pack(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const GmWriteSettings writing = write_settings(args);
  const std::int32_t format = image_format_of(args.value("type"));
  const char* image_path = args.operand(1);
  const char* source_path = args.operand(0);
  if (!check_readable(source_path)) return kExitFailure;
  if (same_file(source_path, image_path)) {
    print_error("%s and %s are the same file", source_path, image_path);
    return kExitFailure;
  }
  const auto kind = platform::disc_format_of(source_path).value_or(disc::DiscFormat::None);
  if (kind == disc::DiscFormat::GrelmImage) {
    print_error("%s is a Grelm CD image already", source_path);
    return kExitFailure;
  }
  if (kind == disc::DiscFormat::Raw || kind == disc::DiscFormat::CueSheet ||
      kind == disc::DiscFormat::TocFile || kind == disc::DiscFormat::Chd) {
    return pack_cue(args, writing, image_path);
  }
  const auto source = open_source(source_path);
  if (!source) {
    if (kind == disc::DiscFormat::None) {
      print_formats_accepted(source_path);
    }
    return kExitFailure;
  }

  std::optional<std::string> password;
  if (!read_new_password(args, password)) return kExitFailure;
  const GmImageFields fields = image_fields(args, password);

  // A failure past this check leaves the image path as it was.
  if (!check_writable(image_path)) return kExitFailure;
  if (!write_image(*source, fields, format, writing, image_path)) return kExitFailure;
  std::printf("Packed %" PRIu32 " sectors (%" PRIu64 " bytes) into %s\n", source->sectors,
              source->size, image_path);
  return kExitOk;
}

}  // namespace grelm::cli
