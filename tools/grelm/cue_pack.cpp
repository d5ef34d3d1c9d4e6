// Audio images of CUE/BIN discs.
#include "tools/grelm/cue_pack.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

#include "cdrom/emulated_disc.h"
#include "grelmcore/cdaccess/command_blocks.h"
#include "grelmcore/image/writer.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/progress.h"

namespace grelm::cli {
bool is_cue_sheet(const char* path) {
  const std::string_view name = path;
  return name.size() > 4 && (name.ends_with(".cue") || name.ends_with(".CUE"));
}

bool pack_cue_disc(const char* cue_path, image::ImageHeader header, const char* image_path) {
  auto loaded = platform::EmulatedDisc::load(cue_path);
  if (const auto* reason = std::get_if<std::string>(&loaded)) {
    print_error("cannot play %s: %s", cue_path, reason->c_str());
    return false;
  }
  platform::EmulatedDisc& disc = *std::get<0>(loaded);
  const bool audio = std::all_of(disc.tracks().begin(), disc.tracks().end(), [](const auto& t) {
    return t.mode == platform::TrackMode::Audio;
  });
  if (!audio) {
    print_error("%s has data tracks; attach it and use grelm mirror for data discs", cue_path);
    return false;
  }
  header.image_type = static_cast<std::uint16_t>(image::ImageType::Audio);
  disc.execute(cd::read_toc_cdb(), platform::DataDirection::In, header.toc, 5);
  image::ImageWriter& writer = image::ImageWriter::process_writer();
  if (!writer.begin_image(image_path, header)) {
    print_error("cannot create %s: %s", image_path, std::strerror(errno));
    return false;
  }
  ProgressBar bar("packing");
  std::array<std::uint8_t, image::kAudioBlockSize> block{};
  const std::uint32_t total = disc.lead_out();
  for (std::uint32_t off = 0; off < total; off += image::kSectorsPerBlock) {
    bar.update(off, total);
    const std::uint32_t count = std::min(image::kSectorsPerBlock, total - off);
    const std::span<std::uint8_t> frames(block.data(), count * image::kAudioSectorSize);
    if (disc.execute(cd::read_cd_cdb(off, count), platform::DataDirection::In, frames, 5) !=
        platform::ScsiOutcome::Done) {
      writer.finish_image(false);
      bar.end_line();
      print_error("cannot read frames %u to %u of %s", off, off + count - 1, cue_path);
      return false;
    }
    if (!writer.queue_block(frames.data(), frames.size())) {
      writer.finish_image(false);
      bar.end_line();
      print_write_failure(writer, image_path);
      return false;
    }
  }
  if (!writer.finish_image(true)) {
    bar.end_line();
    print_write_failure(writer, image_path);
    return false;
  }
  bar.complete();
  std::printf("Packed %u frames of %zu audio tracks into %s\n", total, disc.tracks().size(),
              image_path);
  return true;
}

}  // namespace grelm::cli
