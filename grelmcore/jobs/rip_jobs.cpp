// Rip jobs, and gm_rip_tracks, gm_ripper and gm_ripper_drive as such jobs waited for.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grelmcore/common/thread_count.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmcore/jobs/job_start.h"
#include "grelmcore/jobs/owned_text.h"
#include "grelmcore/jobs/waiting_run.h"
#include "grelmcore/ripper/disc_ripper.h"
#include "grelmcore/ripper/id3_tag.h"
#include "grelmcore/ripper/rip_log.h"
#include "grelmcore/ripper/ripper.h"

namespace grelm::jobs {
namespace {

constexpr char kNoOrder[] = "no drive, tracks or encoder settings";
constexpr char kUnknownFormat[] = "the rip's format is none of MP3, FLAC and Opus";

struct TracksOrder {
  DriveDescriptor drive{};
  std::vector<ripper::TrackToRip> tracks;
  EncoderSettings settings{};
  ripper::RipChoices choices;
  unsigned threads = 0;
  bool known_format = true;
  bool id3_tags = false;  // the MP3 files are tagged once they are whole
  std::string log_path;   // empty: no log
};

struct RangeOrder {
  std::optional<DriveDescriptor> drive;  // else the drive of `letter`
  std::int32_t letter = 0;
  std::uint32_t start = 0;
  std::uint32_t count = 0;
  OwnedText path;
  std::optional<EncoderSettings> settings;
};

std::string text_of(const char* text) { return text != nullptr ? text : ""; }

// The format of GM_RIP_FORMAT_*; nothing for another number.
std::optional<ripper::AudioFormat> format_of(std::uint32_t format) {
  switch (format) {
    case GM_RIP_FORMAT_MP3:
      return ripper::AudioFormat::Mp3;
    case GM_RIP_FORMAT_FLAC:
      return ripper::AudioFormat::Flac;
    case GM_RIP_FORMAT_OPUS:
      return ripper::AudioFormat::Opus;
    default:
      return std::nullopt;
  }
}

// The tags of track k from the rip's settings.
ripper::TrackTags tags_of(const GmRipSettings& rip, std::uint32_t k) {
  ripper::TrackTags tags;
  tags.count = static_cast<int>(rip.track_count);
  tags.album = text_of(rip.album);
  tags.artist = text_of(rip.performer);
  if (rip.tags == nullptr) return tags;
  const GmTrackTags& track = rip.tags[k];
  tags.number = static_cast<int>(track.number);
  tags.title = text_of(track.title);
  if (track.performer != nullptr && track.performer[0] != '\0') tags.artist = track.performer;
  return tags;
}

// The order of a rip of several tracks; nothing when a record is missing.
std::optional<TracksOrder> tracks_order(const DriveDescriptor* drive, const GmTrackToRip* tracks,
                                        std::uint32_t count, const EncoderSettings* settings,
                                        const GmRipSettings* rip, std::uint32_t threads) {
  if (drive == nullptr || settings == nullptr || (tracks == nullptr && count != 0)) {
    return std::nullopt;
  }
  TracksOrder order;
  order.drive = *drive;
  order.settings = *settings;
  order.threads = threads != 0 ? threads : configured_thread_count();
  const GmRipSettings chosen = rip != nullptr ? *rip : GmRipSettings{};
  const std::optional<ripper::AudioFormat> format = format_of(chosen.format);
  order.known_format = format.has_value();
  order.choices.format = format.value_or(ripper::AudioFormat::Mp3);
  order.choices.secure = chosen.secure != 0;
  order.id3_tags = order.choices.format == ripper::AudioFormat::Mp3 && chosen.tags != nullptr;
  order.log_path = text_of(chosen.log_path);
  for (std::uint32_t k = 0; k < count; ++k) {
    order.tracks.push_back(
        {tracks[k].start, tracks[k].frames, text_of(tracks[k].path), tags_of(chosen, k)});
  }
  return order;
}

// Progress with the step set to the track that the frames encoded have reached.
Progress track_steps(Job& job, const std::vector<ripper::TrackToRip>& tracks) {
  std::vector<std::uint64_t> ends;
  std::uint64_t end = 0;
  for (const ripper::TrackToRip& track : tracks) ends.push_back(end += track.frames);
  return [&job, ends = std::move(ends)](std::uint32_t done, std::uint32_t total) {
    const auto reached = std::upper_bound(ends.begin(), ends.end(), std::uint64_t{done});
    const auto last = ends.empty() ? 0 : ends.size() - 1;
    job.set_step(static_cast<std::uint32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(reached - ends.begin()), last)));
    return job.progress(done, total);
  };
}

// Tags the files of the first `ripped` tracks; the cause for the first that cannot be tagged, empty
// when all are.
std::string tag_ripped_files(const std::vector<ripper::TrackToRip>& tracks, std::size_t ripped) {
  std::string first_failure;
  for (std::size_t k = 0; k < ripped; ++k) {
    std::string reason;
    if (!ripper::write_id3_tag(tracks[k].path, tracks[k].tags, reason) && first_failure.empty()) {
      first_failure = "tagging " + tracks[k].path + " failed: " + reason;
    }
  }
  return first_failure;
}

Job::Body tracks_body(std::optional<TracksOrder> wanted) {
  return [wanted = std::move(wanted)](Job& job) {
    if (!wanted) return finished(false, kNoOrder, kNoOrder);
    const TracksOrder& order = *wanted;
    if (!order.known_format) return finished(false, kUnknownFormat, kUnknownFormat);
    const ripper::RipOutcome outcome =
        ripper::rip_tracks(order.drive, order.tracks, order.settings, order.choices, order.threads,
                           track_steps(job, order.tracks));
    std::string cause = outcome.reason;
    bool done = outcome.ripped == order.tracks.size();
    std::string tag_failure =
        order.id3_tags ? tag_ripped_files(order.tracks, outcome.ripped) : std::string();
    if (!tag_failure.empty() && done) {
      // A file that cannot be tagged stays: its track is whole.
      done = false;
      cause = std::move(tag_failure);
    }
    std::string log_failure;
    if (!order.log_path.empty() &&
        !ripper::write_rip_log(order.log_path,
                               ripper::rip_log_text(order.tracks, order.choices, outcome),
                               log_failure) &&
        done) {
      // The tracks are whole; the cause of a failed rip comes before its log's.
      done = false;
      cause = std::move(log_failure);
    }
    Report report = finished(done, std::move(cause), "the tracks were not ripped");
    for (std::size_t k = 0; k < outcome.ripped; ++k) report.written.push_back(order.tracks[k].path);
    report.removed = outcome.removed;
    return report;
  };
}

Job::Body range_body(RangeOrder order) {
  return [order = std::move(order)](Job& job) {
    const ripper::RipRequest request{order.start, order.count, order.path.c_str(),
                                     job.progress_sink(),
                                     order.settings ? &*order.settings : nullptr};
    std::string cause;
    const bool done = order.drive ? ripper::rip(*order.drive, request, cause)
                                  : ripper::rip_letter(order.letter, request, cause);
    Report report = finished(done, std::move(cause), "the track was not ripped");
    if (done) report.written.emplace_back(order.path.c_str());
    return report;
  };
}

std::optional<EncoderSettings> settings_of(const EncoderSettings* settings) {
  if (settings == nullptr) return std::nullopt;
  return *settings;
}

}  // namespace
}  // namespace grelm::jobs

GmJob* gm_job_rip_disc(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                       const EncoderSettings* settings, const GmRipSettings* rip, uint32_t threads,
                       GmJobNotifyProc notify, void* context) {
  return grelm::jobs::start_job(grelm::jobs::tracks_body(grelm::jobs::tracks_order(
                                    drive, tracks, count, settings, rip, threads)),
                                notify, context, std::max<uint32_t>(count, 1));
}

GmJob* gm_job_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                         const EncoderSettings* settings, uint32_t threads, GmJobNotifyProc notify,
                         void* context) {
  return gm_job_rip_disc(drive, tracks, count, settings, nullptr, threads, notify, context);
}

const char* gm_rip_format_extension(uint32_t format) {
  const std::optional<grelm::ripper::AudioFormat> known = grelm::jobs::format_of(format);
  return known ? grelm::ripper::extension_of(*known) : nullptr;
}

int32_t gm_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                      const EncoderSettings* settings, uint32_t threads, GmProgressProc progress,
                      uint32_t* ripped, char* reason, uint32_t reason_size) {
  const grelm::jobs::Report report =
      grelm::jobs::run_waiting(grelm::jobs::tracks_body(grelm::jobs::tracks_order(
                                   drive, tracks, count, settings, nullptr, threads)),
                               progress);
  if (ripped != nullptr) *ripped = static_cast<uint32_t>(report.written.size());
  return grelm::jobs::part_answer(report, reason, reason_size);
}

int32_t gm_ripper(const DriveDescriptor* drive, uint32_t start, uint32_t count, const char* path,
                  GmProgressProc progress, const EncoderSettings* settings) {
  if (drive == nullptr) return 0;
  return grelm::jobs::part_answer(
      grelm::jobs::run_waiting(grelm::jobs::range_body({*drive, drive->letter, start, count, path,
                                                        grelm::jobs::settings_of(settings)}),
                               progress),
      nullptr, 0);
}

int32_t gm_ripper_drive(int32_t letter, uint32_t start, uint32_t count, const char* path,
                        GmProgressProc progress, const EncoderSettings* settings) {
  return grelm::jobs::part_answer(
      grelm::jobs::run_waiting(grelm::jobs::range_body({std::nullopt, letter, start, count, path,
                                                        grelm::jobs::settings_of(settings)}),
                               progress),
      nullptr, 0);
}
