// Ripping several tracks at once: every MP3 file is the one gm_ripper makes of its track alone,
// on any number of threads; the audio read ahead stays within one bound; progress stays on the
// caller's thread; a stop, a failed read or a file that cannot be made ends the rip at that track.
#include "grelmcore/ripper/disc_ripper.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "grelmcore/cdaccess/cd_commands.h"
#include "grelmcore/cdaccess/letter_address.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"

namespace grelm::ripper {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::uint32_t, std::uint32_t>> g_calls;
std::vector<std::thread::id> g_call_threads;
std::size_t g_stop_at = 0;  // the call that answers 0; 0 for none

std::int32_t record_progress(std::uint32_t done, std::uint32_t total) {
  g_calls.emplace_back(done, total);
  g_call_threads.push_back(std::this_thread::get_id());
  return g_calls.size() == g_stop_at ? 0 : 1;
}

Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DiscRipperTest : public cd::testing::CdFixture {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_call_threads.clear();
    g_stop_at = 0;
    attach('E', {{"AUDIO", 900}, {"AUDIO", 333}, {"AUDIO", 611}, {"AUDIO", 64}});
    restart();
    ASSERT_TRUE(cd::address_of_letter(*platform::DriveLetter::from_code('E'), drive));
  }
  // The disc's four tracks and a range of no frames, into `name`1.mp3, `name`2.mp3, ...
  std::vector<TrackToRip> tracks(const std::string& name) const {
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
        {0, 900}, {900, 333}, {1233, 0}, {1233, 611}, {1844, 64}};
    std::vector<TrackToRip> list;
    for (const auto& [start, frames] : ranges) {
      list.push_back({start, frames, path(name, list.size() + 1), {}});
    }
    return list;
  }
  std::string path(const std::string& name, std::size_t k) const {
    return (folder() / (name + std::to_string(k) + ".mp3")).string();
  }
  DriveDescriptor drive{};
  EncoderSettings settings{0, 10, 1};
};

TEST_F(DiscRipperTest, EveryTrackIsTheFileRippingItAloneGives) {
  const std::vector<TrackToRip> alone = tracks("alone");
  for (const TrackToRip& track : alone) {
    ASSERT_EQ(
        gm_ripper_drive('E', track.start, track.frames, track.path.c_str(), nullptr, &settings), 1);
  }
  for (const unsigned threads : {1u, 2u, 3u, 16u}) {
    const std::string name = "threads" + std::to_string(threads) + "-";
    const std::vector<TrackToRip> list = tracks(name);
    const RipOutcome outcome = rip_tracks(drive, list, settings, {}, threads, nullptr);
    EXPECT_EQ(outcome.ripped, list.size()) << threads;
    EXPECT_FALSE(outcome.stopped);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Bytes expected = file_bytes(alone[k].path);
      ASSERT_GT(expected.size(), 400u);
      EXPECT_TRUE(file_bytes(list[k].path) == expected) << threads << " threads, track " << k + 1;
    }
  }
}

// The threads of this process.
std::size_t thread_count() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(tasks, {}));
}

std::size_t g_threads_before = 0;
std::size_t g_most_encoders = 0;

std::int32_t count_encoders(std::uint32_t, std::uint32_t) {
  g_most_encoders = std::max(g_most_encoders, thread_count() - g_threads_before);
  return 1;
}

// While alive, this thread and those it starts run on two of its cores.
class TwoCores {
 public:
  TwoCores() {
    sched_getaffinity(0, sizeof(saved_), &saved_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &two);
    }
    pinned_ = CPU_COUNT(&two) == 2 && sched_setaffinity(0, sizeof(two), &two) == 0;
  }
  ~TwoCores() { sched_setaffinity(0, sizeof(saved_), &saved_); }
  TwoCores(const TwoCores&) = delete;
  TwoCores& operator=(const TwoCores&) = delete;
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

TEST(EncodersFor, MoreTracksThanCoresShareAllTheCores) {
  const struct {
    unsigned threads, cores;
    std::size_t tracks;
    unsigned encoders;
  } cases[] = {
      {2, 2, 3, 3},  // the third track no longer waits while a core idles
      {2, 2, 2, 2},    {7, 7, 12, 12}, {15, 15, 40, 16},  // at most 16 side by side
      {15, 15, 3, 15},  // fewer tracks than threads start no more encoders than tracks need
      {2, 15, 3, 2},    // fewer threads than cores were asked for: no more are used
      {1, 2, 3, 1},    {1, 1, 3, 1},   {0, 4, 3, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoders_for(c.threads, c.cores, c.tracks), c.encoders)
        << c.threads << " threads, " << c.cores << " cores, " << c.tracks << " tracks";
  }
}

TEST_F(DiscRipperTest, OnTwoCoresThreeTracksAreEncodedSideBySide) {
  const TwoCores cores;
  ASSERT_TRUE(cores.pinned()) << "the test needs two cores";
  const std::pair<unsigned, std::size_t> cases[] = {{2, 3}, {1, 1}};
  for (const auto& [threads, encoders] : cases) {
    const std::vector<TrackToRip> list = tracks("side" + std::to_string(threads) + "-");
    g_threads_before = thread_count();
    g_most_encoders = 0;
    EXPECT_EQ(rip_tracks(drive, list, settings, {}, threads, count_encoders).ripped, list.size());
    EXPECT_GE(g_most_encoders, encoders) << threads << " threads";
  }
  for (std::size_t k = 1; k <= 5; ++k) {
    EXPECT_TRUE(file_bytes(path("side2-", k)) == file_bytes(path("side1-", k))) << "track " << k;
  }
}

TEST_F(DiscRipperTest, TheReadAheadStaysWithinOneBoundOnAnyNumberOfThreads) {
  // Eight reads of 32 frames: far less than the disc's 1,908 frames, which the reader gives much
  // faster than the encoders take them.
  constexpr std::size_t kBound = 8 * 32 * 2352;
  for (const unsigned threads : {1u, 4u, 16u}) {
    const std::vector<TrackToRip> list = tracks("bound" + std::to_string(threads) + "-");
    const RipOutcome outcome = rip_tracks(drive, list, settings, {}, threads, nullptr, kBound);
    EXPECT_EQ(outcome.ripped, list.size()) << threads;
    EXPECT_GE(outcome.most_read_ahead, 32u * 2352) << threads;
    EXPECT_LE(outcome.most_read_ahead, kBound) << threads;
  }
}

TEST_F(DiscRipperTest, ProgressCountsEncodedFramesOnTheCallersThread) {
  const std::vector<TrackToRip> list = tracks("t");
  ASSERT_EQ(rip_tracks(drive, list, settings, {}, 3, record_progress).ripped, list.size());
  ASSERT_GE(g_calls.size(), (900u + 333 + 611 + 64) / 32);
  EXPECT_EQ(g_calls.front(), std::make_pair(0u, 1908u));
  for (std::size_t k = 0; k < g_calls.size(); ++k) {
    EXPECT_EQ(g_call_threads[k], std::this_thread::get_id());
    EXPECT_EQ(g_calls[k].second, 1908u);
    EXPECT_LE(g_calls[k].first, 1908u);
    if (k > 0) {
      EXPECT_GE(g_calls[k].first, g_calls[k - 1].first);
    }
  }
}

TEST_F(DiscRipperTest, AStopEndsTheRipAtTheTrackAtWork) {
  g_stop_at = 5;  // while the first track is read
  const std::vector<TrackToRip> list = tracks("t");
  const RipOutcome outcome = rip_tracks(drive, list, settings, {}, 4, record_progress);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.ripped, 0u);
  EXPECT_EQ(outcome.reason, "stopped");
  EXPECT_EQ(g_calls.size(), 5u);
  // The stopped track's file holds no whole track and is removed; no later one was begun.
  EXPECT_EQ(outcome.removed, std::vector<std::string>{list[0].path});
  for (const TrackToRip& track : list) EXPECT_FALSE(std::filesystem::exists(track.path));
}

TEST_F(DiscRipperTest, AFailedReadOrFileEndsTheRipAtThatTrack) {
  for (const bool unreadable : {true, false}) {
    std::vector<TrackToRip> list = tracks(unreadable ? "read" : "file");
    if (unreadable) {
      list[2] = {1900, 40, list[2].path, {}};  // past the lead-out at 1,908
    } else {
      list[2].path = (folder() / "no" / "such.mp3").string();
    }
    const RipOutcome outcome = rip_tracks(drive, list, settings, {}, 4, nullptr);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.ripped, 2u) << unreadable;
    EXPECT_EQ(outcome.reason, unreadable ? "frames 1900 to 1931 could not be read from the disc"
                                         : "cannot create the MP3 file: No such file or directory");
    EXPECT_FALSE(file_bytes(list[1].path).empty());
    // An unreadable track's file is removed; one that could not be made is none of the rip's.
    EXPECT_EQ(outcome.removed.empty(), !unreadable);
    EXPECT_FALSE(std::filesystem::exists(list[2].path));
    EXPECT_FALSE(std::filesystem::exists(list[3].path));
    EXPECT_FALSE(std::filesystem::exists(list[4].path));
  }
  // The drive was closed: a rip after them opens it.
  EXPECT_EQ(rip_tracks(drive, tracks("again"), settings, {}, 2, nullptr).ripped, 5u);
}

TEST_F(DiscRipperTest, ADriveThatAnotherHolderHasOpenIsNotRipped) {
  const int handle = cd::open_drive(cd::target_of(drive));
  ASSERT_NE(handle, 0);
  const std::vector<TrackToRip> list = tracks("held");
  const RipOutcome outcome = rip_tracks(drive, list, settings, {}, 2, nullptr);
  EXPECT_EQ(outcome.ripped, 0u);
  EXPECT_EQ(outcome.reason, "the drive is in use by another program");
  EXPECT_FALSE(std::filesystem::exists(list[0].path));
  cd::close_drive(handle);
}

}  // namespace
}  // namespace grelm::ripper
