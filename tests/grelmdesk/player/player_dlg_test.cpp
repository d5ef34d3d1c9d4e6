// The player window on the offscreen platform, playing into ALSA's file device: what reaches the
// device, the message for a data image, hiding, moving and the settings written at close-down.
#include "grelmdesk/player/player_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "grelmdesk/controls/led_display.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/player/player_icons.h"
#include "grelmdesk/player/player_window.h"
#include "tests/grelmcore/test_image_files.h"
#include "tests/grelmdesk/player/audio_image.h"
#include "tests/grelmdesk/sound/alsa_capture.h"
#include "tests/grelmdesk/sound/message_sink.h"

namespace grelmdesk::test {
namespace {

// These are the buttons that must all end up disabled once a data image has been refused. kHide is
// not in the list, so its state is not checked there.
constexpr CPlayerDlg::ControlId kPlaybackButtons[] = {
    CPlayerDlg::kPlay,  CPlayerDlg::kStop, CPlayerDlg::kPrevious, CPlayerDlg::kNext,
    CPlayerDlg::kPause, CPlayerDlg::kBack, CPlayerDlg::kForward};

class PlayerDlgTest : public ::testing::Test {
 protected:
  // Runs after every test of the fixture, including those that have already called close_down()
  // themselves, so close_down() has to accept a second call. It also runs before the members are
  // destroyed, while the capture device and the image file still exist.
  void TearDown() override { player.close_down(); }

  // Each length is a track's size in sectors, 75 to the second. The returned sectors are what the
  // image holds, so a test can compare them with what reached the device. Every call writes the
  // same songs.gmd, so a test that needs a second image picks another name.
  DiscSectors load(const std::vector<std::uint32_t>& lengths) {
    const std::string path = scratch.file("songs.gmd");
    DiscSectors disc = write_audio_image(path, lengths);
    player.open_image(QString::fromStdString(path));
    return disc;
  }

  void click(CPlayerDlg::ControlId id) { player.button(id)->click(); }
  bool enabled(CPlayerDlg::ControlId id) { return player.button(id)->isEnabled(); }

  grelm::test::ScratchDir scratch;
  AlsaCapture capture;
  // Must stay declared after scratch and capture: it is built from capture.device(), and members
  // are destroyed in reverse order, so the player goes before the device and the folder holding
  // its open image.
  CPlayerDlg player{nullptr, capture.device()};
};

TEST_F(PlayerDlgTest, DeviceReceivesTheChosenTrackAndTheFollowingOnesInOrder) {
  ASSERT_TRUE(player.sound_created());
  const DiscSectors disc = load({300, 700, 450});
  player.show();
  // Rows count from 0, so row 1 is the 700-sector track. Playback should then run through the
  // 450-sector one as well, 1150 sectors in all, and leave out the first 300.
  player.track_list()->setCurrentRow(1);
  click(CPlayerDlg::kPlay);
  EXPECT_TRUE(enabled(CPlayerDlg::kStop));
  EXPECT_FALSE(enabled(CPlayerDlg::kPlay));

  ASSERT_TRUE(run_events_until([&] { return !player.core().playing(); }));
  // The end of playing can be seen in the core before the window has handled its queued events, so
  // these run before the buttons and the display are checked.
  run_queued_events();
  // Closing first means that the stream has ended before the captured bytes are compared.
  player.close_down();
  EXPECT_EQ(capture.bytes(), disc.tracks(1, 2));
  // Playing to the end returns to the first track: index 0 in the core, "01" on the display, with
  // the time and the bar back at zero.
  EXPECT_EQ(player.core().current_track(), 0);
  EXPECT_TRUE(enabled(CPlayerDlg::kPlay));
  EXPECT_EQ(player.time_display()->shown_text(), "01  00:00");
  EXPECT_EQ(player.time_display()->bar_value(), 0.0f);
}

TEST_F(PlayerDlgTest, TrackListAndDisplayShowTheLoadedImage) {
  // 75 * 65 is 4875 sectors, which at 75 sectors a second is 65 seconds, the "1m : 05s" expected
  // in the first line.
  load({75 * 65, 150});
  ASSERT_EQ(player.track_list()->count(), 2);
  EXPECT_EQ(player.track_list()->item(0)->text(), "[ Track 01 ] ---- Length [ 1m : 05s]");
  EXPECT_EQ(player.track_list()->currentRow(), -1);
  // The list is already filled when open_image() returns, whereas the display is read only after
  // the queued events have run.
  run_queued_events();
  EXPECT_EQ(player.time_display()->shown_text(), "01  00:00");
  EXPECT_EQ(player.time_display()->bar_maximum(), 100.0f);
}

TEST_F(PlayerDlgTest, DataImageShowsTheMessageAndDisablesPlayback) {
  // An audio image is loaded first, so that the empty list and disabled buttons at the end show
  // that the refused image replaced it, not just that nothing was ever loaded.
  load({300});
  const std::string path = scratch.file("files.gmd");
  write_data_image(path);
  QString shown;
  // The message box is modal and holds open_image() until it is closed. The timer is therefore set
  // beforehand and fires inside the box's own event loop, where it reads the text and accepts the
  // box. A failed ASSERT_NE leaves only the lambda, not the test.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->windowTitle() + "|" + box->text();
    box->accept();
  });
  player.open_image(QString::fromStdString(path));

  EXPECT_EQ(shown.toStdString(), "Grelm CD 2002|File " + path + " is not an Audio CD image file!");
  for (const auto id : kPlaybackButtons) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_EQ(player.track_list()->count(), 0);
}

TEST_F(PlayerDlgTest, ButtonsAreNamedAndTheNoSoundNoticeStaysHidden) {
  const std::pair<CPlayerDlg::ControlId, const char*> names[] = {
      {CPlayerDlg::kPrevious, "Previous track"},
      {CPlayerDlg::kPlay, "Play"},
      {CPlayerDlg::kStop, "Stop"},
      {CPlayerDlg::kPause, "Pause or resume"},
      {CPlayerDlg::kBack, "Back five seconds"},
      {CPlayerDlg::kForward, "Forward five seconds"},
      {CPlayerDlg::kNext, "Next track"},
      {CPlayerDlg::kHide, "Hide the player"},
  };
  for (const auto& [id, name] : names) {
    EXPECT_EQ(player.button(id)->toolTip(), name) << id;
    EXPECT_EQ(player.button(id)->accessibleName(), name) << id;
  }
  // isVisible() is false for every child of a hidden window, so the window has to be shown before
  // the check on the notice means anything.
  player.show();
  EXPECT_FALSE(player.no_sound_notice()->isVisible());
}

TEST(PlayerIconsTest, EnabledAndDisabledGlyphsDifferOnLightAndDarkPalettes) {
  QPalette dark;
  dark.setColor(QPalette::Button, QColor(45, 45, 45));
  // Normal and disabled text get separate colours, 230 and 110, on a face of 45, so an icon that
  // ignored the colour group would draw both states alike.
  dark.setColor(QPalette::Active, QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
  for (const QPalette& palette : {QApplication::palette(), dark}) {
    const QIcon icon = player_icon(159, palette);
    const QImage enabled = icon.pixmap(QSize(32, 32), 2.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), 2.0, QIcon::Disabled).toImage();
    // Drawn at two device pixels per point, not scaled up.
    EXPECT_EQ(enabled.size(), QSize(64, 64));
    EXPECT_NE(enabled, disabled);
    // The glyph's outline has the palette's text colour, so it shows on the button face.
    const QColor edge = enabled.pixelColor(18, 32);  // the play triangle's left edge
    // Pixel coordinates here are device pixels, so row 32 is the middle of the 64-pixel image. On
    // the dark palette the text's lightness is 230, so the edge must be above 170. An outline as
    // dark as the face, at 45, would fail.
    EXPECT_LT(std::abs(edge.lightness() - palette.color(QPalette::ButtonText).lightness()), 60)
        << edge.name().toStdString();
  }
}

TEST_F(PlayerDlgTest, HideKeepsPlaying) {
  // 5000 sectors last over a minute, so the track cannot run out while the test is looking at the
  // state.
  load({5000});
  player.show();
  click(CPlayerDlg::kPlay);
  click(CPlayerDlg::kPause);
  click(CPlayerDlg::kHide);
  EXPECT_FALSE(player.isVisible());
  // A paused player still counts as playing: playing() and paused() are both true, and hiding the
  // window changes neither.
  EXPECT_TRUE(player.core().playing());
  EXPECT_TRUE(player.core().paused());
  EXPECT_TRUE(enabled(CPlayerDlg::kPause));
}

TEST_F(PlayerDlgTest, DraggingTheSurfaceMovesTheWindow) {
  player.show();
  player.move(100, 100);
  // Read back rather than assumed to be (100, 100), so the result depends only on the distance
  // dragged.
  const QPoint start = player.pos();
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, player.mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&player, &press);
  const QPointF later = inside + QPointF(40, 25);
  // A move event names no button as its cause but lists the left one as held. The global position
  // is worked out before the window moves, so it lies exactly (40, 25) from the press, and the
  // window must shift by the same amount.
  QMouseEvent drag(QEvent::MouseMove, later, player.mapToGlobal(later), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&player, &drag);
  EXPECT_EQ(player.pos(), start + QPoint(40, 25));
}

TEST_F(PlayerDlgTest, CloseDownStopsAndGivesBackTheOpenImage) {
  load({300, 300});
  player.show();
  click(CPlayerDlg::kPlay);
  player.close_down();
  EXPECT_FALSE(player.core().playing());
  EXPECT_FALSE(player.core().loaded());
  // The library keeps one image open for sector reads; a second open succeeds only after a close.
  const std::string other = scratch.file("other.gmd");
  write_audio_image(other, {10});
  EXPECT_EQ(gm_open_file(other.c_str()), 1);
  // Closes the image that the test itself opened, since the library's single place would otherwise
  // stay taken for the tests that follow.
  gm_close_file();
}

TEST(PlayerWithoutSoundTest, StillShowsThePlayingState) {
  grelm::test::ScratchDir scratch;
  const std::string path = scratch.file("songs.gmd");
  write_audio_image(path, {300, 300});
  // Opening the sound fails here, yet the window must still work: Play and Next change the core's
  // state and the buttons as usual, and only the notice tells the user that nothing is heard.
  CPlayerDlg player(nullptr, kMissingDevice);
  EXPECT_FALSE(player.sound_created());
  player.show();
  EXPECT_TRUE(player.no_sound_notice()->isVisible());
  EXPECT_EQ(player.no_sound_notice()->text(), "No sound device: the tracks cannot be heard.");
  player.open_image(QString::fromStdString(path));
  player.button(CPlayerDlg::kPlay)->click();
  EXPECT_TRUE(player.core().playing());
  EXPECT_TRUE(player.button(CPlayerDlg::kStop)->isEnabled());
  player.button(CPlayerDlg::kNext)->click();
  EXPECT_EQ(player.core().current_track(), 1);
  // There is no fixture here to do this, so the test closes the player itself.
  player.close_down();
}

TEST(PlayerWindowTest, FactoryMakesThePlayerOwnedByTheMainWindow) {
  grelm::test::ScratchDir scratch;
  const std::string path = scratch.file("songs.gmd");
  write_audio_image(path, {300, 300});
  auto owner = std::make_unique<QWidget>();
  std::unique_ptr<PlayerWindow> player = make_player_factory()(owner.get());
  auto* dialog = qobject_cast<CPlayerDlg*>(player->window());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parentWidget(), owner.get());
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));

  player->open_image(path);
  EXPECT_EQ(dialog->track_list()->count(), 2);
  player->refresh_controls();
  EXPECT_TRUE(dialog->button(CPlayerDlg::kPlay)->isEnabled());

  // A QPointer turns null when its object is destroyed, which lets the test see the dialog's end
  // without touching the dead pointer.
  const QPointer<QWidget> watched(dialog);
  // Qt deletes the dialog together with its parent while the PlayerWindow object is still held.
  // Resetting that object afterwards must not delete the dialog a second time.
  owner.reset();
  EXPECT_TRUE(watched.isNull());
  player.reset();
}

TEST(ShadeButtonTest, CheckBoxStartsUntickedAndEveryClickToggles) {
  CShadeButton box("Option", CShadeButton::Kind::CheckBox);
  box.setChecked(true);  // the standard check state is not the control's
  EXPECT_FALSE(box.check_state());
  box.click();
  EXPECT_TRUE(box.check_state());
  box.click();
  EXPECT_FALSE(box.check_state());
}

TEST(ShadeButtonTest, PointerOverDrawsTheHighlightedFaceUntilThePointerLeaves) {
  CShadeButton button("Go", CShadeButton::Kind::PushButton);
  button.resize(60, 30);
  button.set_shade(CShadeButton::kSoftBump, 8, 10, 0, QColor());
  // Taken after the size and shade are set, so that the pointer is the only difference between
  // this picture and the later ones.
  const QImage normal = button.grab().toImage();

  // The events are sent by hand, so the result does not depend on where a real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.pointer_over());
  EXPECT_NE(button.grab().toImage(), normal);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.pointer_over());
  EXPECT_EQ(button.grab().toImage(), normal);
}

}  // namespace
}  // namespace grelmdesk::test
