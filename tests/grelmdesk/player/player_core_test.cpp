// The player's behaviour without a window: the track list, playing a track, the buttons' rules,
// the five-second steps, track end, refused images and loading while paused.
#include "grelmdesk/player/player_core.h"

#include <gtest/gtest.h>

#include "tests/grelmcore/test_image_files.h"
#include "tests/grelmdesk/player/audio_image.h"
#include "tests/grelmdesk/player/recording_player.h"

namespace grelmdesk::test {
namespace {

// Button states are written by naming the enabled buttons; those left out keep their default.
constexpr PlayerButtons kNothingLoaded{};
constexpr PlayerButtons kStopped{.play = true, .previous = true, .next = true};
constexpr PlayerButtons kPlaying{
    .stop = true, .previous = true, .next = true, .pause = true, .back = true, .forward = true};
// While paused only the pause button works, and pressing it again resumes; stop and the steps come
// back after that.
constexpr PlayerButtons kPaused{.pause = true};

// Takes a copy and cuts it to the given number of sectors. The count must not exceed what the
// bytes hold, or zeros would be appended.
std::vector<std::uint8_t> first_sectors(std::vector<std::uint8_t> bytes, std::uint32_t count) {
  bytes.resize(std::size_t{count} * kCdSectorBytes);
  return bytes;
}

class PlayerCoreTest : public ::testing::Test {
 protected:
  // Closes the player while the sound and the view still exist; this also runs after a test has
  // failed.
  void TearDown() override { core.close_down(); }

  // Writes an audio image, opens it in the player and returns its contents for comparison. A
  // second image in the same test takes another name, so that the first file is left alone.
  DiscSectors load(const std::vector<std::uint32_t>& lengths, const char* name = "songs.gmd") {
    const std::string path = scratch.file(name);
    DiscSectors disc = write_audio_image(path, lengths);
    core.open_image(path);
    return disc;
  }

  grelm::test::ScratchDir scratch;
  RecordingSound sound;
  RecordingView view;
  // Declared last because it is built from the sound and the view, and so that it is destroyed
  // before them.
  PlayerCore core{sound, view};
};

TEST_F(PlayerCoreTest, TwelveTracksGiveTwelveLinesWithTheirLengthsAndNoSelection) {
  // A second is 75 sectors. These 4585 sectors are 61 seconds and 10 left over; the line shows 1m
  // : 01s, with the remainder dropped.
  std::vector<std::uint32_t> lengths{61 * 75 + 10};  // 1 min 1 s and 10 frames
  for (std::uint32_t seconds = 2; seconds <= 12; ++seconds) lengths.push_back(seconds * 75);
  load(lengths);

  ASSERT_EQ(view.lines.size(), 12u);
  EXPECT_EQ(view.lines[0], "[ Track 01 ] ---- Length [ 1m : 01s]");
  EXPECT_EQ(view.lines[1], "[ Track 02 ] ---- Length [ 0m : 02s]");
  EXPECT_EQ(view.lines[11], "[ Track 12 ] ---- Length [ 0m : 12s]");
  EXPECT_EQ(view.selected, -1);
  EXPECT_TRUE(core.loaded());
  EXPECT_EQ(view.buttons, kStopped);
  ASSERT_FALSE(view.positions.empty());
  // A stopped player reports 0 of 100 instead of the length of a track.
  EXPECT_EQ(view.positions.back(), std::make_pair(0u, 100u));
  EXPECT_EQ(core.play_position(0, 100)->text, "01  00:00");
}

TEST_F(PlayerCoreTest, PlayWithNoLineSelectedPlaysTrackOneAndCountsItsTime) {
  const DiscSectors disc = load({600, 300});
  core.play();

  EXPECT_EQ(core.current_track(), 0);
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(core.playing());
  EXPECT_EQ(view.buttons, kPlaying);
  EXPECT_EQ(view.positions.back(), std::make_pair(0u, 600u));

  sound.feed_block();
  sound.feed_block();
  // A position is reported as a block is asked for, before its sectors are counted. Play prefills
  // 225 sectors from position 0; the two blocks of 15 are reported at 225 and 240, although 255
  // sectors have been delivered by then. At 75 sectors a second, 240 is 3.2 s, shown as 00:03.
  EXPECT_EQ(view.positions.back(), std::make_pair(240u, 600u));
  EXPECT_EQ(*core.play_position(240, 600), (TimeDisplay{"01  00:03", 600, 240}));
  EXPECT_EQ(sound.delivered, first_sectors(disc.tracks(0, 0), 255));
}

TEST_F(PlayerCoreTest, PlayTakesTheSelectedLineAndReadsExactlyThatTrack) {
  // The length of 331 is not the prefill plus whole blocks: 225 and seven blocks of 15 make 330,
  // so the last block holds one sector and must not run on into track three.
  const DiscSectors disc = load({200, 331, 250});
  view.selected = 1;
  core.play();
  sound.feed_to_end();

  EXPECT_EQ(core.current_track(), 1);
  EXPECT_EQ(core.track_start(), disc.start(1));
  EXPECT_EQ(sound.delivered, disc.tracks(1, 1));
  EXPECT_EQ(*core.play_position(331, 331), (TimeDisplay{"02  00:04", 331, 331}));
}

TEST_F(PlayerCoreTest, TimeDisplayIgnoresATrackOfNoSectors) {
  load({200});
  // A total of zero gives no display at all, instead of a bar without a range.
  EXPECT_FALSE(core.play_position(0, 0).has_value());
  EXPECT_EQ(core.play_position(75 * 205, 75 * 300)->text, "01  03:25");
}

struct StepCase {
  const char* name;
  bool playing;
  int from_track;
  void (PlayerCore::*action)();
  int to_track;
  // How often the step itself starts the sound: once while playing, even if the track stays the
  // same, and not at all while stopped.
  int extra_starts;
};

class PlayerCoreStepTest : public PlayerCoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PlayerCoreStepTest, TrackStepsStayWithinTheDisc) {
  const StepCase& c = GetParam();
  load({100, 100, 100});
  view.selected = c.from_track;
  // Playing first makes the selected line the current track, which the stopped cases need as well
  // before they stop again.
  core.play();
  if (!c.playing) core.stop();
  // Taken after the preparation, so that only starts caused by the step are counted.
  const int starts = sound.starts;
  std::invoke(c.action, core);

  EXPECT_EQ(core.current_track(), c.to_track);
  EXPECT_EQ(view.selected, c.to_track);
  EXPECT_EQ(sound.starts - starts, c.extra_starts);
  EXPECT_EQ(core.playing(), c.playing);
  if (c.playing) {
    // Each track is 100 sectors long, so the start follows from the track number.
    EXPECT_EQ(core.track_start(), 100u * static_cast<unsigned>(c.to_track));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PlayerCoreStepTest,
    ::testing::Values(StepCase{"NextOnLastKeepsIt", true, 2, &PlayerCore::next, 2, 1},
                      StepCase{"PreviousOnFirstKeepsIt", true, 0, &PlayerCore::previous, 0, 1},
                      StepCase{"NextWhilePlaying", true, 0, &PlayerCore::next, 1, 1},
                      StepCase{"PreviousWhilePlaying", true, 2, &PlayerCore::previous, 1, 1},
                      StepCase{"NextWhileStopped", false, 1, &PlayerCore::next, 2, 0},
                      StepCase{"PreviousWhileStoppedOnFirst", false, 0, &PlayerCore::previous, 0,
                               0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct SeekCase {
  const char* name;
  int blocks_fed;  // after the prefill of 225 sectors
  void (PlayerCore::*action)();
  std::uint32_t resumed_at;    // sectors into the track where the restart reads
  std::uint32_t unplayed = 0;  // sectors the device still holds when the button is pressed
};

class PlayerCoreSeekTest : public PlayerCoreTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(PlayerCoreSeekTest, FiveSecondStepsRestartTheStreamAtTheNewPosition) {
  const SeekCase& c = GetParam();
  // The track under test begins at sector 50, so a step that forgot to add the track's start would
  // deliver the wrong sectors.
  const DiscSectors disc = load({50, 1200, 50});
  view.selected = 1;
  core.play();
  for (int i = 0; i < c.blocks_fed; ++i) sound.feed_block();
  // Set only after the feeding, so it takes effect at the moment of the step.
  sound.unplayed = c.unplayed;
  const int stops = sound.stops;
  const std::size_t delivered = sound.delivered.size();
  std::invoke(c.action, core);

  EXPECT_EQ(sound.stops, stops + 1);
  EXPECT_EQ(view.positions.back(), std::make_pair(c.resumed_at, 1200u));
  const auto track = disc.tracks(1, 1);
  const auto from = track.begin() + std::ptrdiff_t{c.resumed_at} * kCdSectorBytes;
  // The restart prefills up to 225 sectors but never reads past the track: resumed at 600 it
  // delivers all 225, resumed at 1200 nothing.
  const auto restart_bytes = std::min<std::ptrdiff_t>(225 * kCdSectorBytes, track.end() - from);
  EXPECT_EQ(std::vector<std::uint8_t>(sound.delivered.begin() + std::ptrdiff_t(delivered),
                                      sound.delivered.end()),
            std::vector<std::uint8_t>(from, from + restart_bytes));
  EXPECT_TRUE(core.playing());
}

// Five seconds are 375 sectors, and each block fed adds 15 to the prefill of 225. Ten blocks make
// exactly 375, so stepping back lands on 0; twenty make 525, and 525 - 375 = 150. Forward from 825
// reaches the end at 1200, and from 975 the sum of 1350 is held to 1200. With 200 sectors unheard,
// forty blocks count as 625, and a step back resumes at 250.
INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerCoreSeekTest,
    ::testing::Values(
        // 225 sectors played: within the first five seconds.
        SeekCase{"BackInTheFirstFiveSecondsRestartsTheTrack", 0, &PlayerCore::back_five_seconds, 0},
        SeekCase{"BackAtExactlyFiveSecondsRestartsTheTrack", 10, &PlayerCore::back_five_seconds, 0},
        SeekCase{"BackLaterGoesBackFiveSeconds", 20, &PlayerCore::back_five_seconds, 150},
        SeekCase{"ForwardGoesOnFiveSeconds", 0, &PlayerCore::forward_five_seconds, 600},
        SeekCase{"ForwardAtFiveSecondsBeforeTheEndEndsTheTrack", 40,
                 &PlayerCore::forward_five_seconds, 1200},
        SeekCase{"ForwardInTheLastFiveSecondsEndsTheTrack", 50, &PlayerCore::forward_five_seconds,
                 1200},
        // 525 sectors handed over, 200 of them not yet heard: the steps start from 325.
        SeekCase{"ForwardStepsFromWhatWasHeard", 20, &PlayerCore::forward_five_seconds, 700, 200},
        SeekCase{"BackStepsFromWhatWasHeard", 20, &PlayerCore::back_five_seconds, 0, 200},
        SeekCase{"BackFromLaterStepsFromWhatWasHeard", 40, &PlayerCore::back_five_seconds, 250,
                 200}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PlayerCoreTest, ForwardInTheLastFiveSecondsLeadsToTheNextTrack) {
  load({50, 400, 50});
  view.selected = 1;
  core.play();
  // The prefill of 225 plus 375 passes the track's 400 sectors, so the stream restarts at the end
  // and has nothing more to deliver.
  core.forward_five_seconds();
  EXPECT_EQ(sound.feed_block(), 0u);  // the stream then posts the track end
  // Called by hand, because no window is there to pass on the posted message.
  core.track_end();

  EXPECT_EQ(core.current_track(), 2);
  EXPECT_EQ(view.selected, 2);
  EXPECT_TRUE(core.playing());
}

TEST_F(PlayerCoreTest, EndOfTheLastTrackStopsWithTrackOneCurrent) {
  load({100, 120});
  view.selected = 1;
  core.play();
  sound.feed_to_end();
  core.track_end();

  EXPECT_FALSE(core.playing());
  // The player goes back to track one without playing it, so the next play with no other line
  // selected would begin the disc again.
  EXPECT_EQ(core.current_track(), 0);
  EXPECT_EQ(view.buttons, kStopped);
  EXPECT_EQ(view.positions.back(), std::make_pair(0u, 100u));
  EXPECT_EQ(core.play_position(0, 100)->text, "01  00:00");
}

TEST_F(PlayerCoreTest, TrackEndAfterStopIsIgnored) {
  load({100, 120});
  core.play();
  core.stop();
  // A track end can still be on its way when the player is stopped. Acting on it would move on to
  // the second track and start it.
  core.track_end();
  EXPECT_EQ(core.current_track(), 0);
  EXPECT_FALSE(core.playing());
}

TEST_F(PlayerCoreTest, DataImageIsRefusedWithTheMessageAndNoButtons) {
  // An audio image is loaded first, so the refusal must also clear the lines and buttons that it
  // left.
  load({100});
  const std::string path = scratch.file("files.gmd");
  write_data_image(path);
  core.open_image(path);

  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_EQ(view.warnings[0], "File " + path + " is not an Audio CD image file!");
  EXPECT_FALSE(core.loaded());
  // The path of the refused image is kept although nothing is loaded.
  EXPECT_EQ(core.image_path(), path);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(view.buttons, kNothingLoaded);
}

TEST_F(PlayerCoreTest, UnreadableImageLoadsNothingWithoutAMessage) {
  core.open_image(scratch.file("missing.gmd"));
  EXPECT_TRUE(view.warnings.empty());
  EXPECT_FALSE(core.loaded());
  EXPECT_EQ(view.buttons, kNothingLoaded);
  // Play without an image must not reach the sound device.
  core.play();
  EXPECT_EQ(sound.starts, 0);
}

TEST_F(PlayerCoreTest, ButtonsFollowTheState) {
  EXPECT_EQ(view.buttons, kNothingLoaded);
  load({300, 300});
  EXPECT_EQ(view.buttons, kStopped);
  core.play();
  EXPECT_EQ(view.buttons, kPlaying);
  core.pause();
  EXPECT_EQ(view.buttons, kPaused);
  EXPECT_EQ(sound.pauses, 1);
  // The same call pauses and resumes; the sound is resumed where it was, not started anew.
  core.pause();
  EXPECT_EQ(view.buttons, kPlaying);
  EXPECT_EQ(sound.resumes, 1);
  core.stop();
  EXPECT_EQ(view.buttons, kStopped);
}

TEST_F(PlayerCoreTest, NewImageWhilePausedStopsAndLoadsIt) {
  load({300, 300}, "old.gmd");
  core.play();
  core.pause();
  // Taken after pausing, so the increase below comes from opening the new image.
  const int stops = sound.stops;
  const DiscSectors disc = load({90, 80, 70}, "new.gmd");

  EXPECT_GT(sound.stops, stops);
  EXPECT_FALSE(core.playing());
  EXPECT_FALSE(core.paused());
  EXPECT_TRUE(core.loaded());
  EXPECT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.buttons, kStopped);

  // Drops the old image's sectors, which the first play already delivered, so that only the new
  // track is compared.
  sound.delivered.clear();
  view.selected = 2;
  core.play();
  sound.feed_to_end();
  EXPECT_EQ(sound.delivered, disc.tracks(2, 2));
}

}  // namespace
}  // namespace grelmdesk::test
