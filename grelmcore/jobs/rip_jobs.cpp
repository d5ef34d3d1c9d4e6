// Rip jobs, and gm_rip_tracks, gm_ripper and gm_ripper_drive as such jobs waited for.
#include <algorithm>
#include <cstdint>
#include <filesystem>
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
#include "grelmcore/ripper/ripper.h"

namespace grelm::jobs {
namespace {

constexpr char kNoOrder[] = "no drive, tracks or encoder settings";

struct TracksOrder {
  DriveDescriptor drive{};
  std::vector<ripper::TrackToRip> tracks;
  EncoderSettings settings{};
  unsigned threads = 0;
};

struct RangeOrder {
  std::optional<DriveDescriptor> drive;  // else the drive of `letter`
  std::int32_t letter = 0;
  std::uint32_t start = 0;
  std::uint32_t count = 0;
  OwnedText path;
  std::optional<EncoderSettings> settings;
};

// The order of a rip of several tracks; nothing when a record is missing.
std::optional<TracksOrder> tracks_order(const DriveDescriptor* drive, const GmTrackToRip* tracks,
                                        std::uint32_t count, const EncoderSettings* settings,
                                        std::uint32_t threads) {
  if (drive == nullptr || settings == nullptr || (tracks == nullptr && count != 0)) {
    return std::nullopt;
  }
  TracksOrder order{*drive, {}, *settings, threads != 0 ? threads : configured_thread_count()};
  for (std::uint32_t k = 0; k < count; ++k) {
    order.tracks.push_back(
        {tracks[k].start, tracks[k].frames, tracks[k].path != nullptr ? tracks[k].path : ""});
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

// The file of the track that ended a rip holds no whole track; anything but a regular file (a
// device, a folder in the way) is not the rip's and stays.
void remove_unfinished(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
    std::filesystem::remove(path, ignored);
  }
}

Job::Body tracks_body(std::optional<TracksOrder> wanted) {
  return [wanted = std::move(wanted)](Job& job) {
    if (!wanted) return finished(false, kNoOrder, kNoOrder);
    const TracksOrder& order = *wanted;
    const ripper::RipOutcome outcome = ripper::rip_tracks(
        order.drive, order.tracks, order.settings, order.threads, track_steps(job, order.tracks));
    Report report = finished(outcome.ripped == order.tracks.size(), outcome.reason,
                             "the tracks were not ripped");
    for (std::size_t k = 0; k < outcome.ripped; ++k) report.written.push_back(order.tracks[k].path);
    if (outcome.ripped < order.tracks.size()) remove_unfinished(order.tracks[outcome.ripped].path);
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

GmJob* gm_job_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                         const EncoderSettings* settings, uint32_t threads, GmJobNotifyProc notify,
                         void* context) {
  return grelm::jobs::start_job(
      grelm::jobs::tracks_body(grelm::jobs::tracks_order(drive, tracks, count, settings, threads)),
      notify, context, std::max<uint32_t>(count, 1));
}

int32_t gm_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                      const EncoderSettings* settings, uint32_t threads, GmProgressProc progress,
                      uint32_t* ripped, char* reason, uint32_t reason_size) {
  const grelm::jobs::Report report = grelm::jobs::run_waiting(
      grelm::jobs::tracks_body(grelm::jobs::tracks_order(drive, tracks, count, settings, threads)),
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
