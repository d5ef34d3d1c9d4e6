// The tracks and files of disc files, and the check of every sector.
#include "tools/grelm/disc_description.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cdrom/disc_loader.h"
#include "facts/disc/disc_format.h"
#include "facts/image_format.h"
#include "grelmcore/grelmcore_tools.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/progress.h"

namespace grelm::cli {
namespace {

void print_tracks(const disc::Disc& disc) {
  const std::vector<const disc::Track*> tracks = disc.tracks();
  std::printf("Tracks:      %u to %u\n", tracks.front()->number, tracks.back()->number);
  std::printf("  Track  Mode        Sector  Start LBA     Length  Pregap\n");
  for (const disc::Track* track : tracks) {
    std::printf("  %5u  %-10s  %6u  %9u  %9u  %6u\n", track->number, disc::mode_name(track->mode),
                track->sector_size(), track->start, track->length, track->pregap);
    if (!track->title.empty() || !track->performer.empty()) {
      std::printf("         %s%s%s\n", printable(track->title).c_str(),
                  track->performer.empty() ? "" : " / ", printable(track->performer).c_str());
    }
  }
  std::printf("Lead-out:    %u\n", disc.lead_out());
}

void print_files(const disc::Disc& disc) {
  for (const disc::DiscFile& file : disc.files) {
    std::printf("File:        %s, %" PRIu64 " bytes", printable(file.name).c_str(), file.size);
    if (file.used != file.size) std::printf(", of which the disc uses %" PRIu64, file.used);
    std::printf("\n");
  }
}

struct SectorCount {
  std::uint64_t read = 0;
  std::uint64_t unreadable = 0;
  std::string first_cause;  // of the first run that could not be read
};

// Reads every sector of every track in runs of a block.
SectorCount read_every_sector(const disc::DiscReader& reader) {
  std::vector<std::uint8_t> run(image::kMaxBlockSize);
  SectorCount count;
  ProgressBar bar("checking");
  const std::uint32_t total = reader.disc().lead_out();
  for (const disc::Track* track : reader.disc().tracks()) {
    for (std::uint32_t lba = track->first(); lba < track->end();) {
      const std::uint32_t sectors = std::min(image::kSectorsPerBlock, track->end() - lba);
      const std::span<std::uint8_t> out(run.data(), std::size_t{sectors} * track->sector_size());
      if (!reader.read_sectors(lba, sectors, out)) {
        if (count.unreadable == 0) count.first_cause = reader.unreadable_cause(lba, sectors);
        count.unreadable += sectors;
      }
      count.read += sectors;
      lba += sectors;
      bar.update(lba, total);
    }
  }
  bar.complete();
  return count;
}

}  // namespace

bool is_described_disc(const char* path) {
  const auto format = platform::disc_format_of(path);
  return format == disc::DiscFormat::Iso || format == disc::DiscFormat::Raw ||
         format == disc::DiscFormat::CueSheet || format == disc::DiscFormat::TocFile ||
         format == disc::DiscFormat::Chd;
}

int describe_disc(const char* path, DiscUse use) {
  auto loaded = platform::load_disc(path);
  if (const auto* cause = std::get_if<std::string>(&loaded)) {
    print_error("%s", cause->c_str());
    return kExitFailure;
  }
  const disc::DiscReader& reader = std::get<disc::DiscReader>(loaded);
  const disc::Disc& disc = reader.disc();
  std::printf("Format:      %s\n", disc.format.c_str());
  if (!disc.title.empty()) std::printf("Title:       %s\n", printable(disc.title).c_str());
  if (!disc.performer.empty()) {
    std::printf("Performer:   %s\n", printable(disc.performer).c_str());
  }
  print_tracks(disc);
  print_files(disc);
  if (use == DiscUse::Info) return kExitOk;
  std::fflush(stdout);
  const SectorCount count = read_every_sector(reader);
  const std::uint64_t unreadable = count.unreadable;
  std::printf("Sectors:     %" PRIu64 ", %" PRIu64 " unreadable\n", count.read, unreadable);
  if (unreadable != 0) {
    print_error("%s has %" PRIu64 " unreadable sector%s%s%s", path, unreadable,
                unreadable == 1 ? "" : "s", count.first_cause.empty() ? "" : "; ",
                count.first_cause.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

bool disc_admitted(const char* path) {
  ImageInfo info{};
  ReasonText cause{};
  if (gm_disc_file_info(path, &info, cause.data(), cause.size()) != 0) return true;
  print_error("%s; it was not inserted", cause.data());
  return false;
}

void print_formats_accepted(const char* path) {
  print_error("%s is none of the formats accepted: %s", path, disc::kAcceptedFormats);
}

}  // namespace grelm::cli
