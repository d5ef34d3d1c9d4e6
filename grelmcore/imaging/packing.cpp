// Images packed from a file of sectors or from the disc of a disc file (a CUE sheet, a TOC file,
// a raw image).
#include "grelmcore/imaging/packing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cdrom/emulated_disc.h"
#include "facts/disc/disc.h"
#include "facts/disc/disc_as_image.h"
#include "facts/image_format.h"
#include "grelmcore/cdaccess/command_blocks.h"
#include "grelmcore/common/file.h"

namespace grelm::image {
namespace {

// One block of source per read: the writer packs exactly this much into each record.
constexpr std::size_t kChunkSize = kDataBlockSize;
constexpr int kScsiTimeoutSeconds = 5;
constexpr char kStopped[] = "stopped";

std::string errno_text() { return errno != 0 ? std::strerror(errno) : "unknown error"; }

std::string write_failure_text(const ImageWriter& writer, const char* path) {
  return std::string("writing ") + path +
         " failed: " + writer.write_failure().value_or(errno_text());
}

std::string create_failure_text(const char* path) {
  return std::string("cannot create ") + path + ": " + std::strerror(errno);
}

ImageHeader header_of(const GmImageFields* fields) {
  const GmImageFields none{};
  const GmImageFields& f = fields != nullptr ? *fields : none;
  return make_image_header(f.title, f.maker, f.password, f.compress != 0 ? 1 : 0);
}

// Streams the source chunk by chunk; the cause when it fails.
std::optional<std::string> stream_source(const File& source, const char* source_path,
                                         std::uint64_t size, ImageWriter& writer,
                                         const char* image_path) {
  const auto chunk = std::make_unique<std::uint8_t[]>(kChunkSize);
  for (std::uint64_t offset = 0; offset < size;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size - offset));
    const std::ptrdiff_t got = source.read_at(offset, {chunk.get(), wanted});
    if (got < 0) return std::string("cannot read ") + source_path + ": " + std::strerror(errno);
    if (static_cast<std::size_t>(got) != wanted) {
      return std::string(source_path) + " became shorter while it was packed";
    }
    if (!writer.stream_bytes(chunk.get(), wanted)) {
      // A stop keeps the blocks packed so far as a partial image, as a stopped CUE pack does.
      if (writer.stopped()) return std::string(kStopped);
      return write_failure_text(writer, image_path);
    }
    offset += wanted;
  }
  return std::nullopt;
}

std::string pack_sector_file(const char* source_path, std::uint64_t size, const char* image_path,
                             ImageType type, const GmImageFields* fields, const Progress& progress,
                             const WriteSettings& writing) {
  const File source = File::open_read(source_path);
  if (!source.is_open())
    return std::string("cannot open ") + source_path + ": " + std::strerror(errno);
  ImageHeader header = header_of(fields);
  header.image_type = static_cast<std::uint16_t>(type);
  ImageWriter writer(writing);
  if (!writer.begin_image(image_path, header)) return create_failure_text(image_path);
  writer.start_stream(static_cast<std::uint32_t>(size / kDataSectorSize), progress);
  const auto failure = stream_source(source, source_path, size, writer, image_path);
  const bool finished = writer.finish_image(!failure);
  if (failure) return *failure;
  if (!finished) return write_failure_text(writer, image_path);
  return {};
}

}  // namespace

std::string pack_cue(const char* source_path, const char* image_path, const GmImageFields* fields,
                     const Progress& progress, const WriteSettings& writing, GmCueDisc& found) {
  if (source_path == nullptr || image_path == nullptr) return "no CUE sheet or image path";
  auto loaded = platform::EmulatedDisc::load(source_path);
  if (const auto* cause = std::get_if<std::string>(&loaded)) {
    return std::string("cannot play ") + source_path + ": " + *cause;
  }
  platform::EmulatedDisc& disc = *std::get<0>(loaded);
  const std::vector<const disc::Track*> tracks = disc.disc().tracks();
  found.frames = disc.disc().lead_out();
  found.tracks = static_cast<std::uint32_t>(tracks.size());
  found.data_tracks = static_cast<std::uint32_t>(std::count_if(
      tracks.begin(), tracks.end(), [](const auto* t) { return disc::is_data(t->mode); }));
  const ImageType type = disc::image_type_of(disc.disc());
  const cd::ReadCdFields fields_read =
      type == ImageType::Data ? cd::ReadCdFields::UserData : cd::ReadCdFields::WholeSector;
  ImageHeader header = header_of(fields);
  header.image_type = static_cast<std::uint16_t>(type);
  disc.execute(cd::read_toc_cdb(), platform::DataDirection::In, header.toc, kScsiTimeoutSeconds);
  ImageWriter writer(writing);
  if (!writer.begin_image(image_path, header)) return create_failure_text(image_path);
  std::array<std::uint8_t, kMaxBlockSize> block{};
  const std::size_t sector_size = sector_size_of(header.image_type);
  const std::uint32_t total = found.frames;
  for (std::uint32_t off = 0; off < total; off += kSectorsPerBlock) {
    if (!writer.report_progress(progress, off, total)) {
      // A stopped job keeps the frames packed so far as a partial image.
      writer.finish_image(false);
      return kStopped;
    }
    const std::uint32_t count = std::min(kSectorsPerBlock, total - off);
    const std::span<std::uint8_t> frames(block.data(), count * sector_size);
    if (disc.execute(cd::read_cd_cdb(off, count, fields_read), platform::DataDirection::In, frames,
                     kScsiTimeoutSeconds) != platform::ScsiOutcome::Done) {
      writer.finish_image(false);
      return "cannot read frames " + std::to_string(off) + " to " +
             std::to_string(off + count - 1) + " of " + source_path;
    }
    if (!writer.queue_block(frames.data(), frames.size())) {
      writer.finish_image(false);
      return write_failure_text(writer, image_path);
    }
  }
  if (!writer.finish_image(true)) return write_failure_text(writer, image_path);
  return {};
}

std::string pack_sectors(const char* source_path, std::uint64_t size, const char* image_path,
                         std::int32_t format, const GmImageFields* fields, const Progress& progress,
                         const WriteSettings& writing) {
  if (source_path == nullptr || image_path == nullptr) return "no source or image path";
  if (size == 0 || size % kDataSectorSize != 0 || size / kDataSectorSize > kMaxSectors) {
    return std::string(source_path) + " is no whole number of sectors an image can hold";
  }
  if (format != GM_FORMAT_DATA && format != GM_FORMAT_VIDEO) return "no such image format";
  return pack_sector_file(source_path, size, image_path,
                          format == GM_FORMAT_VIDEO ? ImageType::Video : ImageType::Data, fields,
                          progress, writing);
}

}  // namespace grelm::image
