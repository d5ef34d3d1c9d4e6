// Two rip jobs of two attached discs running at once: each file is the one the same job makes
// alone, so neither job's audio reaches the other's file; a job can be looked at while it runs;
// a rip that is stopped or fills the disk leaves no file of a track it did not finish; and MP3
// files carry the tags the rip is given, as mutagen reads them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grelmcore/grelmcore_tools.h"
#include "tests/grelmcore/cdaccess/two_audio_discs.h"
#include "tests/grelmcore/ripper/peer_command.h"
#include "tests/grelmcore/writer_runs.h"

namespace grelm::jobs {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(20);

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a rip job's notifications saw: its first step waits until the other job has made one
// too, which it can only when both run at once.
struct RipWatch {
  std::atomic<int> steps{0};
  std::atomic<bool> met_the_other{false};
  const RipWatch* other = nullptr;
};

void watch_rip(GmJob* job, void* context) {
  auto* watch = static_cast<RipWatch*>(context);
  if (gm_job_outcome(job) != GM_JOB_RUNNING) return;
  if (watch->steps++ != 0 || watch->other == nullptr) return;
  const auto deadline = Clock::now() + kPatience;
  while (watch->other->steps == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  watch->met_the_other = watch->other->steps > 0;
}

using cd::testing::DiscStretch;

class RipJobsTest : public cd::testing::TwoAudioDiscs {
 protected:
  // A rip job of the track into `file`; null when the drive has no address.
  GmJob* start_rip(const DiscStretch& track, const std::string& file, RipWatch* watch) {
    DriveDescriptor drive{};
    if (gm_drive_of_letter(track.letter, &drive) == 0) return nullptr;
    const GmTrackToRip wanted{track.start, track.frames, file.c_str()};
    return gm_job_rip_tracks(&drive, &wanted, 1, &settings_, 2, watch_rip, watch);
  }

  const std::array<DiscStretch, 2>& tracks_ = cd::testing::kTwoDiscStretches;
  const EncoderSettings settings_{0, 8, 1};
};

TEST_F(RipJobsTest, TwoRipsOfTwoDiscsAtOnceGiveEachItsOwnAudio) {
  Bytes alone[2];
  for (int k = 0; k < 2; ++k) {
    RipWatch watch;
    const std::string file = path("alone", tracks_[k].letter);
    GmJob* job = start_rip(tracks_[k], file, &watch);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
    EXPECT_EQ(gm_job_outcome(job), GM_JOB_DONE) << gm_job_cause(job);
    ASSERT_EQ(gm_job_written_count(job), 1u);
    EXPECT_EQ(std::string(gm_job_written(job, 0)), file);
    gm_job_free(job);
    alone[k] = file_bytes(file);
    ASSERT_GT(alone[k].size(), 10000u);
  }
  ASSERT_NE(alone[0], alone[1]);

  RipWatch watches[2];
  watches[0].other = &watches[1];
  watches[1].other = &watches[0];
  GmJob* jobs[2] = {start_rip(tracks_[0], path("together", 'E'), &watches[0]),
                    start_rip(tracks_[1], path("together", 'F'), &watches[1])};
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(jobs[k], nullptr);
    EXPECT_EQ(gm_job_wait(jobs[k], GM_JOB_WAIT_FOREVER), 1);
  }
  for (int k = 0; k < 2; ++k) {
    const char letter = tracks_[k].letter;
    EXPECT_TRUE(watches[k].met_the_other) << letter << ": the jobs did not run at once";
    EXPECT_EQ(gm_job_outcome(jobs[k]), GM_JOB_DONE) << letter << ": " << gm_job_cause(jobs[k]);
    EXPECT_TRUE(file_bytes(path("together", letter)) == alone[k]) << letter;
    gm_job_free(jobs[k]);
  }
}

// A job held in its notification: it is running, its progress can be read, and a wait with a
// timeout comes back without it.
struct HeldJob {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
};

void hold_first_step(GmJob* job, void* context) {
  auto* held = static_cast<HeldJob*>(context);
  if (gm_job_outcome(job) != GM_JOB_RUNNING || held->holding.exchange(true)) return;
  const auto deadline = Clock::now() + kPatience;
  while (!held->release && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(RipJobsTest, ARunningJobCanBePolled) {
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  const std::string first = path("first", 'F');
  const std::string second = path("second", 'F');
  const GmTrackToRip wanted[] = {{0, 350, first.c_str()}, {350, 700, second.c_str()}};
  HeldJob held;
  GmJob* job = gm_job_rip_tracks(&drive, wanted, 2, &settings_, 1, hold_first_step, &held);
  ASSERT_NE(job, nullptr);
  const auto deadline = Clock::now() + kPatience;
  while (!held.holding && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(held.holding);
  EXPECT_EQ(gm_job_wait(job, 0), 0);
  EXPECT_EQ(gm_job_wait(job, 20), 0);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_RUNNING);
  EXPECT_STREQ(gm_job_cause(job), "");
  EXPECT_EQ(gm_job_written_count(job), 0u);
  GmJobProgress progress{};
  gm_job_progress(job, &progress);
  EXPECT_EQ(progress.total, 1050u);
  EXPECT_EQ(progress.step, 0u);
  EXPECT_EQ(progress.steps, 2u);
  held.release = true;
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_DONE) << gm_job_cause(job);
  EXPECT_EQ(gm_job_written_count(job), 2u);
  gm_job_free(job);
}

void stop_at_first_step(GmJob* job, void* /*context*/) {
  if (gm_job_outcome(job) == GM_JOB_RUNNING) gm_job_stop(job);
}

// How a rip of F:'s two tracks is ended before its first track is whole.
struct UnfinishedRip {
  const char* name;
  std::optional<rlim_t> file_size_limit;  // a full disk
  GmJobNotifyProc notify;
  std::int32_t outcome;
  const char* cause;
};

TEST_F(RipJobsTest, ATrackNotFinishedLeavesNoFile) {
  // A 350-frame track at 128 kbit/s is about 75,000 bytes of MP3.
  const UnfinishedRip cases[] = {
      {"stopped", std::nullopt, stop_at_first_step, GM_JOB_STOPPED, "stopped"},
      {"disk full", 20000, nullptr, GM_JOB_FAILED, "writing the MP3 file failed: File too large"},
  };
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  for (const UnfinishedRip& rip : cases) {
    SCOPED_TRACE(rip.name);
    const std::string first = path(std::string(rip.name) + "-1", 'F');
    const std::string second = path(std::string(rip.name) + "-2", 'F');
    const GmTrackToRip wanted[] = {{0, 350, first.c_str()}, {350, 700, second.c_str()}};
    GmJob* job = nullptr;
    {
      std::optional<test::FileSizeLimit> limit;
      if (rip.file_size_limit) limit.emplace(*rip.file_size_limit);
      job = gm_job_rip_tracks(&drive, wanted, 2, &settings_, 2, rip.notify, nullptr);
      ASSERT_NE(job, nullptr);
      ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
    }
    EXPECT_EQ(gm_job_outcome(job), rip.outcome);
    EXPECT_STREQ(gm_job_cause(job), rip.cause);
    EXPECT_EQ(gm_job_written_count(job), 0u);
    ASSERT_GE(gm_job_removed_count(job), 1u);
    EXPECT_EQ(std::string(gm_job_removed(job, 0)), first);
    gm_job_free(job);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
  }
}

// A program that runs from the file at the track's path keeps the rip from writing it (for root
// too): the rip fails naming why, and the file, not the rip's, stays as it was.
TEST_F(RipJobsTest, AFileTheRipCannotWriteIsLeftAsItWas) {
  const std::string busy = path("busy", 'F');
  std::filesystem::copy_file("/bin/sleep", busy);
  const auto size = std::filesystem::file_size(busy);
  const pid_t sleeper = ::fork();
  ASSERT_NE(sleeper, -1);
  if (sleeper == 0) {
    ::execl(busy.c_str(), "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the program runs from it, the file can still be written.
  for (int k = 0; k < 500 && std::filesystem::read_symlink("/proc/" + std::to_string(sleeper) +
                                                           "/exe") != busy;
       ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  const GmTrackToRip wanted{0, 75, busy.c_str()};
  GmJob* job = gm_job_rip_tracks(&drive, &wanted, 1, &settings_, 1, nullptr, nullptr);
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_FAILED);
  EXPECT_STREQ(gm_job_cause(job), "cannot create the MP3 file: Text file busy");
  EXPECT_EQ(gm_job_removed_count(job), 0u);
  gm_job_free(job);
  ASSERT_TRUE(std::filesystem::exists(busy));
  EXPECT_EQ(std::filesystem::file_size(busy), size);
}

// A format the job does not know fails it before anything is made and has no extension; no rip
// settings rip MP3.
TEST_F(RipJobsTest, TheFormatIsOneOfThree) {
  EXPECT_STREQ(gm_rip_format_extension(GM_RIP_FORMAT_MP3), "mp3");
  EXPECT_STREQ(gm_rip_format_extension(GM_RIP_FORMAT_FLAC), "flac");
  EXPECT_STREQ(gm_rip_format_extension(GM_RIP_FORMAT_OPUS), "opus");
  EXPECT_EQ(gm_rip_format_extension(GM_RIP_FORMAT_OPUS + 1), nullptr);
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  const std::string file = path("format", 'F');
  const GmTrackToRip wanted{0, 75, file.c_str()};
  const GmRipSettings unknown{GM_RIP_FORMAT_OPUS + 1, 0, nullptr, nullptr, 0, nullptr, nullptr};
  GmJob* job = gm_job_rip_disc(&drive, &wanted, 1, &settings_, &unknown, 1, nullptr, nullptr);
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_FAILED);
  EXPECT_STREQ(gm_job_cause(job), "the rip's format is none of MP3, FLAC and Opus");
  EXPECT_FALSE(std::ifstream(file).is_open());
  gm_job_free(job);

  job = gm_job_rip_disc(&drive, &wanted, 1, &settings_, nullptr, 1, nullptr, nullptr);
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_DONE) << gm_job_cause(job);
  const Bytes mp3 = file_bytes(file);
  ASSERT_GE(mp3.size(), 2u);
  EXPECT_EQ(mp3[0], 0xFF) << "no MPEG frame starts the file";
  EXPECT_EQ(mp3[1] & 0xE0, 0xE0) << "no MPEG frame starts the file";
  gm_job_free(job);
}

// The ID3v2 text frames of the MP3 file as mutagen reads them, one a line.
std::string id3_frames(const std::string& path) {
  const auto [read, text] = ripper::testing::command_output("mutagen-inspect '" + path + "'");
  if (!read) return "mutagen cannot read " + path;
  std::istringstream lines(text);
  std::string frames;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, std::regex("T[A-Z0-9]{3}=.*"))) frames += line + "\n";
  }
  return frames;
}

// The tags of each MP3 file, the track's performer where it names one, else the disc's.
TEST_F(RipJobsTest, Mp3FilesCarryTheTagsTheyAreGiven) {
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  const std::string first = path("tagged-1", 'F');
  const std::string second = path("tagged-2", 'F');
  const GmTrackToRip wanted[] = {{0, 75, first.c_str()}, {75, 75, second.c_str()}};
  const GmTrackTags tags[] = {{1, "Grüße", nullptr}, {2, nullptr, "Gäst"}};
  const GmRipSettings rip{GM_RIP_FORMAT_MP3, 0, "Köln", "Die Ärzte", 7, tags, nullptr};
  GmJob* job = gm_job_rip_disc(&drive, wanted, 2, &settings_, &rip, 2, nullptr, nullptr);
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_DONE) << gm_job_cause(job);
  gm_job_free(job);
  EXPECT_EQ(id3_frames(first), "TALB=Köln\nTIT2=Grüße\nTPE1=Die Ärzte\nTRCK=1/7\n");
  EXPECT_EQ(id3_frames(second), "TALB=Köln\nTPE1=Gäst\nTRCK=2/7\n");
}

// Once the first track is whole, its file is swapped for a folder, as something else might.
void swap_first_file_for_folder(GmJob* job, void* context) {
  GmJobProgress progress{};
  gm_job_progress(job, &progress);
  const auto* first = static_cast<const std::string*>(context);
  if (progress.step != 1 || std::filesystem::is_directory(*first)) return;
  std::filesystem::remove(*first);
  std::filesystem::create_directory(*first);
}

// A file that cannot be tagged fails the rip with the cause; the tracks stay ripped and the other
// files are tagged.
TEST_F(RipJobsTest, AFileThatCannotBeTaggedFailsTheRipNamingIt) {
  DriveDescriptor drive{};
  ASSERT_EQ(gm_drive_of_letter('F', &drive), 1);
  const std::string first = path("untaggable-1", 'F');
  const std::string second = path("untaggable-2", 'F');
  const GmTrackToRip wanted[] = {{0, 75, first.c_str()}, {75, 350, second.c_str()}};
  const GmTrackTags tags[] = {{1, "One", nullptr}, {2, "Two", nullptr}};
  const GmRipSettings rip{GM_RIP_FORMAT_MP3, 0, nullptr, nullptr, 2, tags, nullptr};
  // One encoder: the first file is closed before the second track is read.
  GmJob* job = gm_job_rip_disc(&drive, wanted, 2, &settings_, &rip, 1, swap_first_file_for_folder,
                               const_cast<std::string*>(&first));
  ASSERT_EQ(gm_job_wait(job, GM_JOB_WAIT_FOREVER), 1);
  EXPECT_EQ(gm_job_outcome(job), GM_JOB_FAILED);
  EXPECT_EQ(std::string(gm_job_cause(job)),
            "tagging " + first + " failed: TagLib could not write the tag");
  EXPECT_EQ(gm_job_written_count(job), 2u);
  EXPECT_EQ(gm_job_removed_count(job), 0u);
  gm_job_free(job);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  EXPECT_EQ(id3_frames(second), "TIT2=Two\nTRCK=2/2\n");
  std::filesystem::remove(first);
}

}  // namespace
}  // namespace grelm::jobs
