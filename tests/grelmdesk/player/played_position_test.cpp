// The player's clock and five-second steps on a device that keeps 1.5 s queued (ALSA's file
// device over a device with a configured delay): both follow what is heard, the sectors handed
// over less the 112.5 sectors still queued, within one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "grelmdesk/controls/led_display.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/player/player_core.h"
#include "grelmdesk/player/player_dlg.h"
#include "grelmdesk/sound/posted_message.h"
#include "grelmdesk/sound/sound_stream.h"
#include "tests/grelmcore/test_image_files.h"
#include "tests/grelmdesk/player/audio_image.h"
#include "tests/grelmdesk/player/recording_player.h"
#include "tests/grelmdesk/sound/alsa_capture.h"
#include "tests/grelmdesk/sound/message_sink.h"

namespace grelmdesk::test {
namespace {

constexpr std::uint32_t kDelayFrames = 66150;           // 1.5 s at 44,100 Hz
constexpr double kDelaySectors = kDelayFrames / 588.0;  // 112.5 sectors of 2,352 bytes
constexpr std::uint32_t kTrackSectors = 3000;

// The player's view, read by the test while the feeding thread reports positions to it.
class LockedView final : public RecordingView {
 public:
  void post_play_position(std::uint32_t elapsed, std::uint32_t total) override {
    const std::lock_guard hold(lock_);
    RecordingView::post_play_position(elapsed, total);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> shown() const {
    const std::lock_guard hold(lock_);
    return positions;
  }

 private:
  mutable std::mutex lock_;
};

// The elapsed counts of the WM_PLAY_POSITION messages that reach a window, in order.
class PositionWitness final : public QObject {
 public:
  std::vector<std::uint32_t> elapsed;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == WM_PLAY_POSITION) {
      elapsed.push_back(static_cast<PostedMessage*>(event)->wparam());
    }
    return false;
  }
};

// What the display shows only once the whole track has been handed over.
constexpr float kHeardAtTheEnd = kTrackSectors - 15 - kDelaySectors + 1;

TEST(PlayedPositionTest, EveryShownPositionIsWhatWasHandedOverLessTheDelay) {
  grelm::test::ScratchDir scratch;
  const std::string path = scratch.file("songs.gmd");
  write_audio_image(path, {kTrackSectors});
  AlsaCapture capture(kDelayFrames);
  CSoundStream sound(capture.device());
  MessageSink owner;
  ASSERT_TRUE(sound.create(&owner));
  LockedView view;
  PlayerCore core(sound, view);
  core.open_image(path);
  view.positions.clear();
  core.play();
  // Once the data has ended the player is still asked while the device plays out.
  ASSERT_TRUE(run_events_until([&] {
    const auto shown = view.shown();
    return std::count_if(shown.begin(), shown.end(),
                         [](const auto& p) { return p.first >= kHeardAtTheEnd; }) >= 2;
  }));
  core.close_down();
  EXPECT_EQ(capture.bytes().size(), std::size_t{kTrackSectors} * kCdSectorBytes);

  // The prefill asks for 225 sectors, every later block for 15.
  std::uint32_t handed = 0;
  for (std::size_t i = 0; i < view.positions.size(); ++i) {
    const auto [elapsed, total] = view.positions[i];
    if (total == 100) continue;  // the stopped player's 0 of 100
    EXPECT_EQ(total, kTrackSectors);
    const double heard = std::max(0.0, handed - kDelaySectors);
    EXPECT_LE(std::abs(elapsed - heard), CSoundStream::kBlockSectors) << i << " handed " << handed;
    handed = std::min(kTrackSectors, handed + (i == 0 ? CSoundStream::kBufferSectors
                                                      : CSoundStream::kBlockSectors));
  }
  EXPECT_EQ(handed, kTrackSectors);
}

TEST(PlayedPositionTest, WindowShowsTheHeardTimeAndStepsBackFromIt) {
  grelm::test::ScratchDir scratch;
  const std::string path = scratch.file("songs.gmd");
  const DiscSectors disc = write_audio_image(path, {kTrackSectors});
  AlsaCapture capture(kDelayFrames);
  CPlayerDlg player(nullptr, capture.device());
  ASSERT_TRUE(player.sound_created());
  player.open_image(QString::fromStdString(path));
  player.show();
  player.button(CPlayerDlg::kPlay)->click();
  ASSERT_TRUE(
      run_events_until([&] { return player.time_display()->bar_value() >= kHeardAtTheEnd; }));
  // 3,000 sectors handed over, 112.5 still queued: 2,887.5 heard, 38.5 s.
  EXPECT_EQ(player.time_display()->shown_text(), "01  00:38");
  EXPECT_NEAR(player.time_display()->bar_value(), kTrackSectors - kDelaySectors,
              CSoundStream::kBlockSectors);

  PositionWitness witness;
  player.installEventFilter(&witness);
  player.button(CPlayerDlg::kBack)->click();
  // Five seconds back from what was heard: sector 2,512.5, within one block.
  const std::uint32_t restart = kTrackSectors - 112 - PlayerCore::kStepSectors;
  ASSERT_TRUE(run_events_until(
      [&] { return !witness.elapsed.empty() && witness.elapsed.back() >= kHeardAtTheEnd; }));
  EXPECT_EQ(witness.elapsed.front(), restart);
  player.close_down();
  ASSERT_EQ(capture.bytes().size(),
            std::size_t{kTrackSectors + kTrackSectors - restart} * kCdSectorBytes);
  const std::vector<std::uint8_t> track = disc.tracks(0, 0);
  const std::vector<std::uint8_t> bytes = capture.bytes();
  EXPECT_TRUE(std::equal(track.begin() + std::ptrdiff_t{restart} * kCdSectorBytes, track.end(),
                         bytes.begin() + std::ptrdiff_t{kTrackSectors} * kCdSectorBytes));
}

}  // namespace
}  // namespace grelmdesk::test
