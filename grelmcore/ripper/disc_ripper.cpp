// Several tracks of one disc: one reader, several encoders.
//
// The caller's thread reads the frames of every track in order and hands them, 32 frames a
// piece, to the track's encoder thread; it starts a track's encoder once fewer than the rip's
// encoders are at work. Audio read ahead is bounded for the whole rip: the reader waits while one
// more piece would bring the pieces not yet encoded past the bound. Lock rule: mutex_ guards every
// track's pieces and state and the counters; encoding and file writes run outside it. A piece
// taken wakes only a reader waiting for room, so that the reader, once it waits for the last
// encoders, is not woken for every piece they take.
#include "grelmcore/ripper/disc_ripper.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/drive_opening.h"
#include "grelmcore/common/thread_count.h"
#include "grelmcore/ripper/mp3_track_encoder.h"
#include "grelmcore/ripper/ripper.h"
#include "grelmcore/ripper/secure_reader.h"
#include "grelmcore/ripper/track_encoders.h"

namespace grelm::ripper {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Tracks encoded side by side at most when the rip has every core.
constexpr std::size_t kMostTracksSideBySide = 16;
constexpr std::size_t kNone = SIZE_MAX;

using Piece = std::vector<std::uint8_t>;

enum class TrackState { Waiting, Encoding, Ripped, Failed };

RipOutcome nothing_ripped(std::string reason) {
  RipOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

struct Track {
  const TrackToRip* job = nullptr;
  std::unique_ptr<Mp3Encoder> encoder;  // of an MP3 rip, until the track begins
  std::unique_ptr<AudioEncoder> output;
  std::deque<Piece> pieces;
  bool all_read = false;
  TrackReading reading;    // the reader's alone
  bool file_made = false;  // the rip created or emptied the track's file
  TrackState state = TrackState::Waiting;
  std::thread thread;
};

class DiscRip {
 public:
  DiscRip(std::span<const TrackToRip> jobs, unsigned threads, const Progress& progress,
          std::size_t read_ahead, const std::optional<std::vector<cd::Track>>& toc);
  ~DiscRip();
  DiscRip(const DiscRip&) = delete;
  DiscRip& operator=(const DiscRip&) = delete;

  RipOutcome run(int handle, const EncoderSettings& settings, const RipChoices& choices);

 private:
  // False with the reason when track k cannot be read or begun (empty when an earlier track
  // ended the rip).
  bool read_track(int handle, std::size_t k, std::string& reason);
  bool begin_track(std::size_t k, std::string& reason);
  void encode(std::size_t k);
  // Calls the progress callback; false (and the rip ends) when it answers 0.
  bool report();
  void wait_for_encoders();
  void fail_from(std::size_t k, std::string reason);
  // With mutex_ held, or with no encoder at work.
  bool ended(std::size_t k) const { return ended_from_ <= k; }
  // The checks of the track; AccurateRip leaves out the outer frames of the disc's first and
  // last track.
  TrackChecksummer checksummer_of(const TrackToRip& job) const;

  std::vector<Track> tracks_;
  AudioFormat format_ = AudioFormat::Mp3;
  std::optional<SecureReader> secure_;
  const std::optional<std::vector<cd::Track>>& toc_;
  unsigned threads_;
  const Progress& progress_;
  std::size_t read_ahead_;
  std::uint64_t total_frames_ = 0;
  bool stopped_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable room_;  // read-ahead freed, for the reader; changed_ tells the rest
  std::size_t buffered_ = 0;
  std::size_t most_buffered_ = 0;
  unsigned encoding_ = 0;
  std::size_t written_ = 0;  // tracks ripped whole, from the first on
  std::uint64_t encoded_frames_ = 0;
  std::size_t ended_from_ = kNone;  // the first track that failed or was stopped
  std::string reason_;              // why it did
};

DiscRip::DiscRip(std::span<const TrackToRip> jobs, unsigned threads, const Progress& progress,
                 std::size_t read_ahead, const std::optional<std::vector<cd::Track>>& toc)
    : tracks_(jobs.size()),
      toc_(toc),
      threads_(encoders_for(threads, available_cores(), jobs.size())),
      progress_(progress),
      read_ahead_(read_ahead) {
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    tracks_[k].job = &jobs[k];
    total_frames_ += jobs[k].frames;
  }
}

DiscRip::~DiscRip() {
  {
    std::lock_guard lock(mutex_);
    ended_from_ = 0;
  }
  changed_.notify_all();
  room_.notify_all();
  for (Track& track : tracks_) {
    if (track.thread.joinable()) track.thread.join();
  }
}

RipOutcome DiscRip::run(int handle, const EncoderSettings& settings, const RipChoices& choices) {
  format_ = choices.format;
  if (choices.secure) secure_.emplace(handle);
  // LAME's shared tables are set up here, before any encoder thread runs.
  for (Track& track : tracks_) {
    if (format_ == AudioFormat::Mp3) track.encoder = Mp3TrackEncoder::make_encoder(settings);
    if (format_ == AudioFormat::Mp3 && !track.encoder) return nothing_ripped(kEncoderRefused);
  }
  for (std::size_t k = 0; k < tracks_.size(); ++k) {
    std::string reason;
    const bool read = begin_track(k, reason) && read_track(handle, k, reason);
    std::lock_guard lock(mutex_);
    if (!read) fail_from(k, reason);
    if (ended(k)) break;
  }
  wait_for_encoders();

  RipOutcome outcome;
  outcome.stopped = stopped_;
  outcome.reason = reason_;
  outcome.most_read_ahead = most_buffered_;
  for (Track& track : tracks_) outcome.readings.push_back(std::move(track.reading));
  if (secure_) {
    outcome.c2_pointers = secure_->c2_pointers();
    outcome.frame_reads = secure_->frame_reads();
  }
  while (outcome.ripped < tracks_.size() && tracks_[outcome.ripped].state == TrackState::Ripped &&
         outcome.ripped < ended_from_) {
    ++outcome.ripped;
  }
  // The file of the track that ended the rip holds no whole track, and tracks begun after it
  // would not have been ripped one by one; a file the rip could not open is not its own and stays.
  for (std::size_t k = outcome.ripped; k < tracks_.size(); ++k) {
    std::error_code error;
    if (tracks_[k].file_made && std::filesystem::remove(tracks_[k].job->path, error)) {
      outcome.removed.push_back(tracks_[k].job->path);
    }
  }
  return outcome;
}

bool DiscRip::begin_track(std::size_t k, std::string& reason) {
  {
    std::unique_lock lock(mutex_);
    while (encoding_ >= threads_ && !ended(k)) {
      changed_.wait_for(lock, kProgressInterval);
      lock.unlock();
      if (!report()) return false;
      lock.lock();
    }
    if (ended(k)) return false;
  }
  Track& track = tracks_[k];
  File file = File::create(track.job->path.c_str());
  if (!file.is_open()) {
    reason =
        std::string("cannot create the ") + title_of(format_) + " file: " + std::strerror(errno);
    return false;
  }
  track.file_made = true;
  // Later tracks hold their bytes until the tracks before them are whole, so the files reach the
  // disk in track order and a full disk fails the track a one-by-one rip would fail.
  track.output = start_track_encoder(format_, std::move(file), std::move(track.encoder),
                                     track.job->tags, k > 0, reason);
  if (!track.output) return false;
  {
    std::lock_guard lock(mutex_);
    track.state = TrackState::Encoding;
    ++encoding_;
  }
  track.thread = std::thread(&DiscRip::encode, this, k);
  return true;
}

bool DiscRip::read_track(int handle, std::size_t k, std::string& reason) {
  Track& track = tracks_[k];
  TrackChecksummer checksummer = checksummer_of(*track.job);
  for (std::uint32_t done = 0; done < track.job->frames; done += cd::kMaxFramesPerRead) {
    if (!report()) return false;
    const std::uint32_t frames = std::min(cd::kMaxFramesPerRead, track.job->frames - done);
    const std::size_t size = std::size_t{frames} * cd::kFrameSize;
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return buffered_ + size <= read_ahead_ || ended(k); });
      if (ended(k)) return false;
    }
    Piece piece(size);
    // A failed or unconfirmed read is not encoded as if it had given these frames.
    const std::uint32_t first = track.job->start + done;
    if (secure_ && !secure_->read(first, frames, piece, track.reading.suspicious, reason)) {
      return false;
    }
    if (!secure_ && !cd::read_frames(handle, first, frames, piece)) {
      reason = unreadable_frames(first, frames);
      return false;
    }
    checksummer.add(piece);
    track.reading.checksums = checksummer.checksums();
    {
      std::lock_guard lock(mutex_);
      buffered_ += piece.size();
      most_buffered_ = std::max(most_buffered_, buffered_);
      track.pieces.push_back(std::move(piece));
    }
    changed_.notify_all();
  }
  {
    std::lock_guard lock(mutex_);
    track.all_read = true;
  }
  changed_.notify_all();
  return true;
}

void DiscRip::encode(std::size_t k) {
  Track& track = tracks_[k];
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !track.pieces.empty() || track.all_read || ended(k); });
    if (ended(k)) {
      track.state = TrackState::Failed;
      break;
    }
    if (track.pieces.empty()) {
      lock.unlock();
      const bool encoded = track.output->finish();
      lock.lock();
      changed_.wait(lock, [&] { return written_ == k || ended(k); });
      if (encoded && ended(k)) {
        track.state = TrackState::Failed;
        break;
      }
      lock.unlock();
      const bool finished = encoded && track.output->release() && track.output->close();
      lock.lock();
      track.state = finished ? TrackState::Ripped : TrackState::Failed;
      if (finished) ++written_;
      if (!finished) fail_from(k, track.output->failure());
      break;
    }
    Piece piece = std::move(track.pieces.front());
    track.pieces.pop_front();
    buffered_ -= piece.size();
    const bool first_unwritten = written_ == k;
    room_.notify_all();
    lock.unlock();
    const bool added = (!first_unwritten || track.output->release()) && track.output->add(piece);
    lock.lock();
    encoded_frames_ += piece.size() / cd::kFrameSize;
    if (!added) {
      track.state = TrackState::Failed;
      fail_from(k, track.output->failure());
      break;
    }
  }
  // Pieces a stopped track never took.
  for (const Piece& piece : track.pieces) buffered_ -= piece.size();
  track.pieces.clear();
  --encoding_;
  changed_.notify_all();
  room_.notify_all();
}

bool DiscRip::report() {
  if (!progress_) return true;
  std::uint64_t encoded = 0;
  {
    std::lock_guard lock(mutex_);
    encoded = encoded_frames_;
  }
  if (progress_(static_cast<std::uint32_t>(encoded), static_cast<std::uint32_t>(total_frames_))) {
    return true;
  }
  std::lock_guard lock(mutex_);
  stopped_ = true;
  // The stop ends the first track still at work; those before it are whole.
  std::size_t first_unfinished = 0;
  while (first_unfinished < tracks_.size() &&
         tracks_[first_unfinished].state == TrackState::Ripped) {
    ++first_unfinished;
  }
  fail_from(first_unfinished, kStopped);
  return false;
}

void DiscRip::wait_for_encoders() {
  std::unique_lock lock(mutex_);
  while (encoding_ > 0) {
    if (changed_.wait_for(lock, kProgressInterval, [&] { return encoding_ == 0; })) break;
    lock.unlock();
    report();
    lock.lock();
  }
  lock.unlock();
  for (Track& track : tracks_) {
    if (track.thread.joinable()) track.thread.join();
  }
}

TrackChecksummer DiscRip::checksummer_of(const TrackToRip& job) const {
  const bool first = toc_ && !toc_->empty() && toc_->front().start == job.start;
  const bool last = toc_ && !toc_->empty() && toc_->back().start == job.start;
  return TrackChecksummer(job.frames, first, last);
}

// Called with mutex_ held.
void DiscRip::fail_from(std::size_t k, std::string reason) {
  if (k < ended_from_) {
    ended_from_ = k;
    reason_ = std::move(reason);
  }
  changed_.notify_all();
  room_.notify_all();
}

}  // namespace

unsigned encoders_for(unsigned threads, unsigned cores, std::size_t tracks) {
  threads = std::max(1u, threads);
  if (threads == 1 || threads < cores) return threads;
  return static_cast<unsigned>(
      std::max<std::size_t>(threads, std::min(tracks, kMostTracksSideBySide)));
}

RipOutcome rip_tracks(const DriveDescriptor& drive, std::span<const TrackToRip> tracks,
                      const EncoderSettings& settings, const RipChoices& choices, unsigned threads,
                      const Progress& progress, std::size_t read_ahead) {
  const cd::DriveOpening opening = cd::open_drive_telling_use(cd::target_of(drive));
  const int handle = opening.handle;
  if (handle == 0) return nothing_ripped(cd::unopened_reason(opening));
  std::array<std::uint8_t, cd::kRawTocLength> raw{};
  std::optional<std::vector<cd::Track>> toc;
  if (cd::read_raw_toc(handle, raw) == cd::kCommandSuccess) toc = cd::parse_raw_toc(raw);
  RipOutcome outcome;
  try {
    DiscRip rip(tracks, threads, progress, read_ahead, toc);
    outcome = rip.run(handle, settings, choices);
    outcome.toc = std::move(toc);
    if (cd::CdListRecord record;
        cd::inquire_drive(cd::target_of(drive), record) == cd::kCommandSuccess) {
      outcome.drive_name = record.identification;
    }
  } catch (const std::exception& error) {
    // No thread or no memory for the pieces: nothing more is ripped.
    outcome = nothing_ripped(error.what());
  }
  cd::close_drive(handle);
  return outcome;
}

}  // namespace grelm::ripper
