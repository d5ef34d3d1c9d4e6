// grelm pack SOURCE IMAGE: streams a file of 2,048-byte sectors through the library's image
// writer, or (SOURCE a .cue sheet) makes an audio image of a CUE/BIN disc. Every check on the
// source and the password happens before the image file is created.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "facts/image_format.h"
#include "grelmcore/common/file.h"
#include "grelmcore/image/writer.h"
#include "tools/grelm/args.h"
#include "tools/grelm/checksums_option.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/cue_pack.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/files.h"
#include "tools/grelm/password.h"
#include "tools/grelm/progress.h"
#include "tools/grelm/threads.h"

namespace grelm::cli {
namespace {

constexpr Option kOptions[] = {{"title", true},     {"maker", true}, {"password", false},
                               {"compress", false}, {"type", true},  kThreadsOption,
                               kChecksumsOption};

// One block of source per read: the writer packs exactly this much into each record.
constexpr std::size_t kChunkSize = image::kDataBlockSize;

struct Source {
  const char* path;
  File file;
  std::uint64_t size;
  std::uint32_t sectors;
};

image::ImageType image_type_of(const char* name) {
  const std::string type = name != nullptr ? name : "data";
  if (type == "data") return image::ImageType::Data;
  if (type == "video") return image::ImageType::Video;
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
  File file = File::open_read(path);
  if (!file.is_open()) {
    print_error("cannot open %s: %s", path, std::strerror(errno));
    return std::nullopt;
  }
  return Source{path, std::move(file), *size, *sectors};
}

// Reads the source chunk by chunk into the writer's stream; false after a message on failure.
bool stream_source(const Source& source, image::ImageWriter& writer, const char* image_path) {
  const auto chunk = std::make_unique<std::uint8_t[]>(kChunkSize);
  for (std::uint64_t offset = 0; offset < source.size;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, source.size - offset));
    const std::ptrdiff_t got = source.file.read_at(offset, {chunk.get(), wanted});
    if (got < 0) {
      print_error("cannot read %s: %s", source.path, std::strerror(errno));
      return false;
    }
    if (static_cast<std::size_t>(got) != wanted) {
      print_error("%s became shorter while it was packed", source.path);
      return false;
    }
    if (!writer.stream_bytes(chunk.get(), wanted)) {
      print_write_failure(writer, image_path);
      return false;
    }
    offset += wanted;
  }
  return true;
}

// Writes the whole image; false after a message on failure.
bool write_image(const Source& source, const image::ImageHeader& header, const char* image_path) {
  image::ImageWriter& writer = image::ImageWriter::process_writer();
  if (!writer.begin_image(image_path, header)) {
    print_error("cannot create %s: %s", image_path, std::strerror(errno));
    return false;
  }
  ProgressBar bar("packing");
  writer.start_stream(source.sectors, bar.callback());
  const bool streamed = stream_source(source, writer, image_path);
  const bool finished = writer.finish_image(streamed);
  if (!streamed) return false;
  if (!finished) {
    print_write_failure(writer, image_path);
    return false;
  }
  bar.complete();
  return true;
}

int pack_cue(const Args& args, const char* image_path) {
  if (args.value("type") != nullptr) throw UsageError("a .cue source always makes an audio image");
  if (!check_readable(args.operand(0))) return kExitFailure;
  std::optional<std::string> password;
  if (!read_new_password(args, password)) return kExitFailure;
  const image::ImageHeader header = image::make_image_header(
      args.value("title"), args.value("maker"), password ? password->c_str() : nullptr,
      args.has("compress") ? 1 : 0);
  if (!check_writable(image_path)) return kExitFailure;
  return pack_cue_disc(args.operand(0), header, image_path) ? kExitOk : kExitFailure;
}

}  // namespace

int run_pack(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  use_writer_threads(args);
  use_writer_checksums(args);
  const image::ImageType type = image_type_of(args.value("type"));
  const char* image_path = args.operand(1);
  if (is_cue_sheet(args.operand(0))) return pack_cue(args, image_path);
  const auto source = open_source(args.operand(0));
  if (!source) return kExitFailure;
  if (same_file(source->path, image_path)) {
    print_error("%s and %s are the same file", source->path, image_path);
    return kExitFailure;
  }

  std::optional<std::string> password;
  if (!read_new_password(args, password)) return kExitFailure;
  image::ImageHeader header = image::make_image_header(args.value("title"), args.value("maker"),
                                                       password ? password->c_str() : nullptr,
                                                       args.has("compress") ? 1 : 0);
  header.image_type = static_cast<std::uint16_t>(type);

  // A failure past this check leaves the image path as it was.
  if (!check_writable(image_path)) return kExitFailure;
  if (!write_image(*source, header, image_path)) return kExitFailure;
  std::printf("Packed %" PRIu32 " sectors (%" PRIu64 " bytes) into %s\n", source->sectors,
              source->size, image_path);
  return kExitOk;
}

}  // namespace grelm::cli
