// gm_format, gm_mirror and gm_mirror_drive: classify the disc by its track numbers and copy it
// into an image as audio frames, data sectors or a fresh ISO 9660 image of its files.
#include <array>
#include <span>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/letter_address.h"
#include "grelmcore/common/byte_order.h"
#include "grelmcore/common/file.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/writer.h"
#include "grelmcore/imaging/mirror/sector_sources.h"

namespace grelm::mirror {
namespace {

enum DiscClass : std::int32_t { kAudio = 0, kData = 1, kVideo = 2 };

constexpr char kVideoVolumeId[] = "Video CD";

using RawToc = std::array<std::uint8_t, cd::kRawTocLength>;

struct MirrorJob {
  const char* path;
  const char* title;
  const char* maker;
  const char* password;
  GmProgressProc progress;
  std::int32_t compress;
};

// The address of the descriptor after the last track: the lead-out of an ordinary disc.
std::uint32_t lead_out_of(const RawToc& raw) {
  const std::size_t descriptor = 4 + 8 * std::size_t{raw[3]};
  return load_be32(raw.data() + descriptor + 4);
}

bool copy_disc(const MirrorJob& job, const RawToc& raw, image::ImageType type,
               SectorSource& source) {
  image::ImageHeader header =
      image::make_image_header(job.title, job.maker, job.password, job.compress != 0 ? 1 : 0);
  header.image_type = static_cast<std::uint16_t>(type);
  header.toc = raw;
  image::ImageWriter& writer = image::ImageWriter::process_writer();
  if (!writer.begin_image(job.path, header)) return false;

  const std::uint32_t total = lead_out_of(raw);
  for (std::uint32_t off = 0; off < total; off += image::kSectorsPerBlock) {
    const std::uint32_t count = std::min(image::kSectorsPerBlock, total - off);
    if (job.progress != nullptr && job.progress(off, total) == 0) {
      writer.finish_image(false);
      return false;
    }
    const std::uint8_t* block = source.read(off, count);
    if (block == nullptr || !writer.queue_block(block, count * source.sector_size())) {
      writer.finish_image(false);
      return false;
    }
  }
  return writer.finish_image(true);
}

}  // namespace
}  // namespace grelm::mirror

using grelm::mirror::MirrorJob;

int32_t gm_format(const TocRecord* toc) {
  if (toc == nullptr || toc->first != 1) return grelm::mirror::kAudio;
  if (toc->last == 1) return grelm::mirror::kData;
  if (toc->last == 2) return grelm::mirror::kVideo;
  return grelm::mirror::kAudio;
}

int32_t gm_mirror(const DriveDescriptor* drive, const char* image_path, const char* title,
                  const char* maker, const char* password, GmProgressProc progress,
                  int32_t compress) {
  using namespace grelm;
  TocRecord toc{};
  if (drive == nullptr || image_path == nullptr || gm_toc(drive, &toc) == 0) return 0;
  const int handle = cd::open_drive(cd::target_of(*drive));
  if (handle == 0) return 0;
  mirror::RawToc raw{};
  // Without its table the disc would be stored as an image without sectors.
  if (cd::read_raw_toc(handle, raw) != cd::kCommandSuccess) {
    cd::close_drive(handle);
    return 0;
  }
  const MirrorJob job{image_path, title, maker, password, progress, compress};
  const auto letter = platform::DriveLetter::from_code(drive->letter);
  switch (gm_format(&toc)) {
    case mirror::kAudio: {
      const auto frames = mirror::audio_frames(handle);
      const bool copied = mirror::copy_disc(job, raw, image::ImageType::Audio, *frames);
      cd::close_drive(handle);
      return copied ? 1 : 0;
    }
    case mirror::kData: {
      cd::close_drive(handle);
      const auto sectors = letter ? mirror::data_sectors(*letter) : nullptr;
      if (!sectors) {
        // The output file is made before its source is opened, so an empty one stays.
        File::create(image_path);
        return 0;
      }
      return mirror::copy_disc(job, raw, image::ImageType::Data, *sectors) ? 1 : 0;
    }
    default:
      cd::close_drive(handle);
      if (!letter) return 0;
      return gm_mkisofs(letter->root_path().c_str(), image_path, title, maker, password,
                        mirror::kVideoVolumeId, progress, compress);
  }
}

int32_t gm_mirror_drive(int32_t letter_code, const char* image_path, const char* title,
                        const char* maker, const char* password, GmProgressProc progress,
                        int32_t compress) {
  const auto letter = grelm::platform::DriveLetter::from_code(letter_code);
  DriveDescriptor drive{};
  if (!letter || !grelm::cd::address_of_letter(*letter, drive)) return 0;
  return gm_mirror(&drive, image_path, title, maker, password, progress, compress);
}
