// CSoundStream through ALSA's file device: what reaches the device, when the owner hears of the
// end of the data, pausing, resuming, restarting, and a stream without a device.
#include "grelmdesk/sound/sound_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "tests/grelmdesk/sound/alsa_capture.h"
#include "tests/grelmdesk/sound/fill_source.h"
#include "tests/grelmdesk/sound/message_sink.h"

namespace grelmdesk::test {
namespace {

using std::chrono_literals::operator""ms;

// Plays numbered sectors from a FillSource through a CSoundStream and compares the bytes the
// capture device got with the bytes handed out. Requests after the prefill come while the test
// goes on, so tests that pause, stop or restart hold a chosen request inside the callback and open
// its gate later. That fixes how far the feed has come when the call is made. Track-end messages
// are seen once the test runs events.
std::vector<std::uint8_t> first_sectors(const FillSource& source, std::uint32_t count) {
  const auto& data = source.data();
  return {data.begin(), data.begin() + std::ptrdiff_t{count} * kCdSectorBytes};
}

// Adds up the sectors answered, not those wanted, as the last requests may be answered short: 225
// + 15 + 10 + 0 gives 250.
std::uint32_t sectors_given(const FillSource& source) {
  const auto requests = source.requests();
  return std::accumulate(requests.begin(), requests.end(), 0u,
                         [](std::uint32_t sum, const FillRequest& r) { return sum + r.answered; });
}

class SoundStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(stream.create(&sink)); }

  bool run_until_track_end() {
    return run_events_until([&] { return sink.count(WM_TRACK_END) > 0; });
  }

  // The stream is declared last: its initializer needs the capture's device name, and it is
  // destroyed before the sink it posts to.
  AlsaCapture capture;
  MessageSink sink;
  CSoundStream stream{capture.device()};
};

// The expected requests start with the prefill, which is request 0.
struct DataEndCase {
  std::uint32_t sectors;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> requests;  // (wanted, answered)
};

class SoundStreamDataEndTest : public SoundStreamTest,
                               public ::testing::WithParamInterface<DataEndCase> {};

TEST_P(SoundStreamDataEndTest, DeviceGetsExactlyTheDataAndTheOwnerOneTrackEnd) {
  FillSource source(GetParam().sectors);
  ASSERT_EQ(stream.start(&FillSource::fill, &source), 0);
  ASSERT_TRUE(run_until_track_end());
  // Leaves time for a surplus track end to be posted and then delivers it; without this the count
  // of one below would prove little.
  std::this_thread::sleep_for(20ms);
  run_queued_events();

  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (const FillRequest& r : source.requests()) seen.emplace_back(r.wanted, r.answered);
  EXPECT_EQ(seen, GetParam().requests);
  EXPECT_EQ(sink.count(WM_TRACK_END), 1);
  EXPECT_TRUE(stream.playing());  // the owner stops it
  // The end of the data does not end playing, so the test stops the stream itself and reads the
  // capture afterwards.
  stream.stop();
  EXPECT_FALSE(stream.playing());
  EXPECT_EQ(capture.bytes(), source.data());
}

// With 250 sectors the prefill takes 225 and leaves 25, so blocks of 15 and 10 follow and then an
// answer of 0. A short answer does not end the feed: even after an empty prefill one more block is
// asked for.
INSTANTIATE_TEST_SUITE_P(
    Lengths, SoundStreamDataEndTest,
    ::testing::Values(DataEndCase{100, {{225, 100}, {15, 0}}},  //
                      DataEndCase{0, {{225, 0}, {15, 0}}},      //
                      DataEndCase{225, {{225, 225}, {15, 0}}},  //
                      DataEndCase{250, {{225, 225}, {15, 15}, {15, 10}, {15, 0}}}),
    [](const auto& test_case) { return std::to_string(test_case.param.sectors) + "Sectors"; });

TEST_F(SoundStreamTest, LongTrackReachesTheDeviceInOrderInBlocksOfFifteenSectors) {
  // After the prefill of 225 sectors 2775 are left, which is 185 full blocks of 15.
  FillSource source(3000);
  ASSERT_EQ(stream.start(&FillSource::fill, &source), 0);
  ASSERT_TRUE(run_until_track_end());
  stream.stop();

  const auto requests = source.requests();
  ASSERT_GT(requests.size(), 2u);
  EXPECT_EQ(requests.front().wanted, CSoundStream::kBufferSectors);
  for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].wanted, 15u);
  EXPECT_EQ(capture.bytes(), source.data());
}

TEST_F(SoundStreamTest, PauseThenStopEndsTheFeedingThread) {
  FillSource source(5000);
  // Request 2 is the second block after the prefill. The hold must be set before start(), or the
  // feed could run past it.
  source.hold_request(2);
  ASSERT_EQ(stream.start(&FillSource::fill, &source), 0);
  source.wait_until_held();
  stream.pause();
  source.open_gate();
  stream.stop();

  EXPECT_FALSE(stream.playing());
  EXPECT_FALSE(stream.paused());
  // Two counts 50 ms apart: a feed still running after stop() would have asked for more in
  // between.
  const std::size_t requests = source.request_count();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(source.request_count(), requests);
  // Sectors handed out around the pause are not dropped by stop(): the device has got them too.
  EXPECT_EQ(capture.bytes(), first_sectors(source, sectors_given(source)));
}

TEST_F(SoundStreamTest, PauseHoldsTheFeedAndResumeGoesOnWhereItPaused) {
  FillSource source(2000);
  source.hold_request(2);
  ASSERT_EQ(stream.start(&FillSource::fill, &source), 0);
  source.wait_until_held();
  stream.pause();
  source.open_gate();
  std::this_thread::sleep_for(100ms);
  run_queued_events();
  // The prefill, one block and the held request. The held one may finish during the pause, but no
  // fourth may follow.
  EXPECT_EQ(source.request_count(), 3u);
  EXPECT_TRUE(stream.playing());
  EXPECT_EQ(sink.count(WM_TRACK_END), 0);

  stream.resume();
  ASSERT_TRUE(run_until_track_end());
  stream.stop();
  // Equal bytes show that the pause neither lost nor repeated a sector.
  EXPECT_EQ(capture.bytes(), source.data());
  EXPECT_EQ(sink.count(WM_TRACK_END), 1);
}

TEST_F(SoundStreamTest, StartWhilePlayingEndsTheOldFeedBeforeTheNewPrefill) {
  // Different tags make the two tracks' bytes differ, so the capture shows where one ends and the
  // other begins.
  FillSource old_track(5000, 1);
  FillSource new_track(100, 2);
  old_track.hold_request(3);
  ASSERT_EQ(stream.start(&FillSource::fill, &old_track), 0);
  old_track.wait_until_held();
  // start() below has to wait for the old callback, which is still held, so the gate must be
  // opened from another thread. The jthread joins when the test's scope ends, before old_track is
  // destroyed.
  std::jthread opener([&] {
    std::this_thread::sleep_for(20ms);
    old_track.open_gate();
  });
  ASSERT_EQ(stream.start(&FillSource::fill, &new_track), 0);
  ASSERT_TRUE(run_until_track_end());
  stream.stop();

  const std::uint64_t new_prefill = new_track.requests().front().began;
  // Both sources number their events in one common sequence, so these numbers can be compared
  // across the two tracks.
  for (const FillRequest& r : old_track.requests()) EXPECT_LT(r.ended, new_prefill);
  auto expected = first_sectors(old_track, sectors_given(old_track));
  expected.insert(expected.end(), new_track.data().begin(), new_track.data().end());
  EXPECT_EQ(capture.bytes(), expected);
}

// The name becomes part of the test's name, where GoogleTest allows no spaces or punctuation.
struct NoDeviceCase {
  const char* name;
  bool missing_device;
  bool create;
  bool release;
};

class SoundStreamNoDeviceTest : public ::testing::TestWithParam<NoDeviceCase> {};

TEST_P(SoundStreamNoDeviceTest, StartFailsAndNeverAsksForData) {
  AlsaCapture capture;
  MessageSink sink;
  CSoundStream stream(GetParam().missing_device ? kMissingDevice : capture.device());
  if (GetParam().create) {
    // create() reports the missing device itself; the later start() must fail as well.
    EXPECT_EQ(stream.create(&sink), !GetParam().missing_device);
  }
  if (GetParam().release) stream.release();
  FillSource source(100);

  EXPECT_NE(stream.start(&FillSource::fill, &source), 0);
  EXPECT_FALSE(stream.playing());
  // Without a started feed these calls must have no effect: no request and no message may come of
  // them.
  stream.pause();
  stream.resume();
  stream.stop();
  run_queued_events();
  EXPECT_EQ(source.request_count(), 0u);
  EXPECT_TRUE(sink.received.empty());
}

INSTANTIATE_TEST_SUITE_P(Setups, SoundStreamNoDeviceTest,
                         ::testing::Values(NoDeviceCase{"NeverCreated", false, false, false},
                                           NoDeviceCase{"MissingDevice", true, true, false},
                                           NoDeviceCase{"Released", false, true, true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace grelmdesk::test
