// Laying out the rip log.
#include "grelmcore/ripper/rip_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "grelmcore/common/file.h"
#include "grelmcore/ripper/disc_ids.h"
#include "grelmcore/ripper/secure_reader.h"

namespace grelm::ripper {
namespace {

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIX32, value);
  return text;
}

std::string mode_line(const RipChoices& choices, const RipOutcome& outcome) {
  if (!choices.secure) return "Mode: normal (each frame read once)\n";
  return "Mode: secure (each stretch read until two reads agree, at most " +
         std::to_string(kMostReads) + " reads; C2 error pointers " +
         (outcome.c2_pointers ? "used" : "not given by the drive") + ")\n";
}

std::string disc_id_lines(const std::optional<std::vector<cd::Track>>& toc) {
  if (!toc) return "Disc ids: the table of contents could not be read\n";
  const auto freedb = freedb_disc_id(*toc);
  const auto accuraterip = accuraterip_disc_id(*toc);
  const auto musicbrainz = musicbrainz_disc_id(*toc);
  if (!freedb || !accuraterip || !musicbrainz) {
    return "Disc ids: none (a disc with a data track)\n";
  }
  return "freedb disc id: " + hex8(*freedb) +
         "\nAccurateRip disc id: " + std::to_string(accuraterip->track_count) + "-" +
         hex8(accuraterip->id1) + "-" + hex8(accuraterip->id2) + "-" +
         hex8(accuraterip->freedb_id) + "\nMusicBrainz disc id: " + *musicbrainz + "\n";
}

// The track's number as the table of contents gives it, else its position from 1.
int track_number(const std::optional<std::vector<cd::Track>>& toc, const TrackToRip& track,
                 std::size_t position) {
  if (toc) {
    for (const cd::Track& entry : *toc) {
      if (entry.start == track.start) return entry.number;
    }
  }
  return static_cast<int>(position + 1);
}

std::string lba_list(const std::vector<std::uint32_t>& lbas) {
  if (lbas.empty()) return "none";
  std::string text;
  for (const std::uint32_t lba : lbas) text += (text.empty() ? "" : ", ") + std::to_string(lba);
  return text;
}

}  // namespace

std::string rip_log_text(std::span<const TrackToRip> tracks, const RipChoices& choices,
                         const RipOutcome& outcome) {
  std::string text =
      "Grelm CD rip log\n\nDrive: " +
      (outcome.drive_name.empty() ? "not known (it gave no INQUIRY answer)" : outcome.drive_name) +
      "\nRead offset: 0 samples (no offset is configured)\n" + mode_line(choices, outcome) +
      "Format: " + title_of(choices.format) + "\n" + disc_id_lines(outcome.toc);
  // The tracks ripped whole and the one that ended the rip, when it was read from.
  const std::size_t shown = std::min(tracks.size(), outcome.ripped + 1);
  for (std::size_t k = 0; k < shown && k < outcome.readings.size(); ++k) {
    const TrackToRip& track = tracks[k];
    const TrackReading& reading = outcome.readings[k];
    const bool ripped = k < outcome.ripped;
    text += "\nTrack " + std::to_string(track_number(outcome.toc, track, k)) + ": " + track.path +
            "\n  Frames: " + std::to_string(track.frames) + " (LBA " + std::to_string(track.start) +
            " to " + std::to_string(track.start + track.frames - 1) + ")\n";
    if (ripped) {
      text += "  CRC-32: " + hex8(reading.checksums.crc32) +
              "\n  AccurateRip v1: " + hex8(reading.checksums.accuraterip_v1) +
              "\n  AccurateRip v2: " + hex8(reading.checksums.accuraterip_v2) + "\n";
    }
    if (choices.secure) {
      text += std::string("  Reads: ") +
              (ripped ? "every frame confirmed" : "failed: " + outcome.reason) +
              "\n  Suspicious positions: " + lba_list(reading.suspicious) + "\n";
    } else if (!ripped) {
      text += "  Failed: " + outcome.reason + "\n";
    }
  }
  return text;
}

bool write_rip_log(const std::string& path, const std::string& text, std::string& reason) {
  File file = File::create(path.c_str());
  errno = 0;
  if (file.is_open() &&
      file.write_all_at(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) &&
      file.close()) {
    return true;
  }
  reason = "writing the rip log " + path +
           " failed: " + (errno != 0 ? std::strerror(errno) : "the file system took no more bytes");
  // No log is better than part of one.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

}  // namespace grelm::ripper
