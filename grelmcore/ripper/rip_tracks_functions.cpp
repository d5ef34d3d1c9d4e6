// gm_rip_tracks: several tracks of one disc ripped in one pass, with the cause of a failure.
#include <exception>
#include <vector>

#include "grelmcore/common/reason_text.h"
#include "grelmcore/common/thread_count.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmcore/ripper/disc_ripper.h"

int32_t gm_rip_tracks(const DriveDescriptor* drive, const GmTrackToRip* tracks, uint32_t count,
                      const EncoderSettings* settings, uint32_t threads, GmProgressProc progress,
                      uint32_t* ripped, char* reason, uint32_t reason_size) {
  if (ripped != nullptr) *ripped = 0;
  if (drive == nullptr || settings == nullptr || (tracks == nullptr && count != 0)) {
    grelm::copy_text("no drive, tracks or encoder settings", reason, reason_size);
    return 0;
  }
  try {
    std::vector<grelm::ripper::TrackToRip> wanted;
    for (uint32_t k = 0; k < count; ++k) {
      wanted.push_back(
          {tracks[k].start, tracks[k].frames, tracks[k].path != nullptr ? tracks[k].path : ""});
    }
    const grelm::ripper::RipOutcome outcome = grelm::ripper::rip_tracks(
        *drive, wanted, *settings, threads != 0 ? threads : grelm::configured_thread_count(),
        progress);
    if (ripped != nullptr) *ripped = static_cast<uint32_t>(outcome.ripped);
    if (outcome.ripped == wanted.size()) return 1;
    grelm::copy_text(outcome.reason, reason, reason_size);
  } catch (const std::exception& error) {
    grelm::copy_text(error.what(), reason, reason_size);
  }
  return 0;
}
