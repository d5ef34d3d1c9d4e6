// The job dialogs' windows over their rules: captions, what the controls show and enable, the
// refusal to close while a job runs, the ripper's track list and format choice, a dialog
// destroyed while its job runs, and room for every control's text.
#include <sys/statvfs.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/jobs/folder_image_dlg.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
#include "grelmdesk/jobs/ripper_dlg.h"
#include "tests/grelmdesk/jobs/job_fixture.h"

namespace grelmdesk::testing {
namespace {

using State = JobState::State;

class JobDialogsTest : public JobTest {
 protected:
  // Destroys the dialog once its job has reported progress, with the job still at work.
  template <typename Dialog>
  static void destroy_mid_job(std::unique_ptr<Dialog> dialog, CShadeButton* start) {
    bool progressed = false;
    QObject::connect(&dialog->rules().runner(), &JobRunner::progressed, &dialog->rules().runner(),
                     [&progressed] { progressed = true; });
    start->click();
    ASSERT_EQ(dialog->rules().state(), State::Busy);
    ASSERT_TRUE(wait_until([&] { return progressed; }));
    ASSERT_TRUE(dialog->rules().runner().running());
    dialog.reset();
  }
  // The stopped job closed its drive before its dialog was gone.
  static void expect_no_drive_open() {
    for (std::size_t slot = 0; slot < grelm::cd::kSlotCount; ++slot) {
      EXPECT_FALSE(grelm::cd::CdLayer::instance().slots().in_use(slot)) << slot;
    }
  }
};

TEST_F(JobDialogsTest, TheMirrorDialogShowsItsDiscAndCannotCloseWhileBusy) {
  attach_data_disc('E', 400000, "SHOWN");
  ready();
  CMirrorDiscDlg dialog(default_folder(), prompts_, calls_);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Mirror CD-Disc Image");
  EXPECT_EQ(dialog.drive_list()->currentText(), "E:");
  EXPECT_EQ(dialog.format_edit()->text(), "Data");
  EXPECT_EQ(dialog.size_edit()->text(), "781 MB");
  EXPECT_EQ(dialog.title_edit()->text(), "SHOWN");
  EXPECT_EQ(dialog.path_edit()->text().toStdString(), default_folder() + "/001.gmd");
  EXPECT_EQ(dialog.start_button()->text(), "&Start");
  EXPECT_TRUE(dialog.start_button()->isEnabled());
  EXPECT_FALSE(dialog.abort_button()->isEnabled());
  EXPECT_FALSE(dialog.set_password_button()->isEnabled());
  dialog.protected_box()->click();
  EXPECT_TRUE(dialog.protected_box()->check_state());
  EXPECT_TRUE(dialog.set_password_button()->isEnabled());
  dialog.protected_box()->click();
  EXPECT_FALSE(dialog.set_password_button()->isEnabled());

  dialog.title_edit()->setText(QStringLiteral("Typed"));
  dialog.start_button()->click();
  EXPECT_EQ(dialog.rules().fields.title, "Typed");
  ASSERT_EQ(dialog.rules().state(), State::Busy);
  EXPECT_TRUE(dialog.abort_button()->isEnabled());
  EXPECT_FALSE(dialog.cancel_button()->isEnabled() || dialog.title_edit()->isEnabled() ||
               dialog.drive_list()->isEnabled());
  dialog.reject();
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  prompts_.message_answers = {true};
  dialog.abort_button()->click();
  ASSERT_TRUE(wait_until([&] { return dialog.rules().state() == State::Ready; }));
  EXPECT_TRUE(dialog.cancel_button()->isEnabled());
  EXPECT_EQ(dialog.title_edit()->text(), "Typed");
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
}

// The MiB the user may fill in `folder`, as statvfs counts them.
long long free_megabytes(const std::filesystem::path& folder) {
  struct statvfs stats {};
  EXPECT_EQ(::statvfs(folder.c_str(), &stats), 0) << folder;
  return static_cast<long long>(
      (static_cast<unsigned long long>(stats.f_bavail) * stats.f_frsize) >> 20);
}

// A shown "%d MB" against the folder's free space now; other programs (other tests) fill and
// empty the file system meanwhile, so a few MiB either way are the same space.
void expect_free_space_of(const QLineEdit* shown, const std::filesystem::path& folder) {
  const QString text = shown->text();
  ASSERT_TRUE(text.endsWith(QStringLiteral(" MB"))) << text.toStdString();
  bool number = false;
  const long long megabytes = text.chopped(3).toLongLong(&number);
  ASSERT_TRUE(number) << text.toStdString();
  EXPECT_GT(megabytes, 0);
  EXPECT_NEAR(static_cast<double>(megabytes), static_cast<double>(free_megabytes(folder)), 64.0)
      << folder;
}

void type_text(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(edit, &press);
  }
}

// The folder dialog opens with the default folder as its source; the free space follows the
// path as it is typed, to 0 MB in a folder that does not exist and back.
TEST_F(JobDialogsTest, TheFolderDialogsFreeSpaceFollowsTheTypedPath) {
  std::filesystem::create_directories(default_folder());
  CFolderImageDlg dialog(default_folder(), prompts_);
  dialog.show();
  EXPECT_EQ(dialog.source_edit()->text().toStdString(), default_folder());
  expect_free_space_of(dialog.free_space_edit(), default_folder());
  const std::string missing = (folder() / "no such folder" / "disc.gmd").string();
  type_text(dialog.path_edit(), QString::fromStdString(missing));
  EXPECT_EQ(dialog.path_edit()->text().toStdString(), missing);
  EXPECT_EQ(dialog.free_space_edit()->text(), "0 MB");
  const std::string shm_image = "/dev/shm/disc.gmd";
  type_text(dialog.path_edit(), QString::fromStdString(shm_image));
  expect_free_space_of(dialog.free_space_edit(), "/dev/shm");
  EXPECT_EQ(dialog.rules().fields.image_path, shm_image);
}

// The folder's Browse button stands on the folder field's row, as the path's does on its own.
TEST_F(JobDialogsTest, EachBrowseButtonStandsBesideItsField) {
  CFolderImageDlg dialog(default_folder(), prompts_);
  dialog.show();
  const auto buttons = dialog.findChildren<CShadeButton*>();
  const std::pair<QString, QLineEdit*> rows[] = {{"&Browse ...", dialog.source_edit()},
                                                 {"B&rowse ...", dialog.path_edit()}};
  for (const auto& [text, field] : rows) {
    const auto found = std::find_if(buttons.begin(), buttons.end(),
                                    [&text](const CShadeButton* b) { return b->text() == text; });
    ASSERT_NE(found, buttons.end()) << text.toStdString();
    const QRect button((*found)->mapTo(&dialog, QPoint(0, 0)), (*found)->size());
    const QRect edit(field->mapTo(&dialog, QPoint(0, 0)), field->size());
    EXPECT_TRUE(button.top() <= edit.center().y() && edit.center().y() <= button.bottom())
        << text.toStdString() << ": button " << button.top() << ".." << button.bottom()
        << ", field centre " << edit.center().y();
  }
}

TEST_F(JobDialogsTest, TheRipperListsTheTracksAndCountsTheSelection) {
  attach_audio_tracks('E', {75, 150, 225});
  ready();
  CRipperDlg dialog(default_folder(), prompts_, calls_);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Ripper to mp3");
  ASSERT_EQ(dialog.track_list()->count(), 3);
  EXPECT_EQ(dialog.track_list()->item(1)->text(), "Track 02, 0m : 02s");
  EXPECT_EQ(dialog.track_list()->selectedItems().size(), 3);
  EXPECT_EQ(dialog.selected_count_label()->text(), "3");
  EXPECT_TRUE(dialog.ok_button()->isEnabled());
  dialog.track_list()->item(0)->setSelected(false);
  EXPECT_EQ(dialog.selected_count_label()->text(), "2");
  dialog.track_list()->clearSelection();
  EXPECT_EQ(dialog.selected_count_label()->text(), "0");
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
}

TEST_F(JobDialogsTest, TheRipperOffersFormatsAndItsMp3SettingsAreForMp3) {
  attach_audio_tracks('E', {75});
  ready();
  CRipperDlg dialog(default_folder(), prompts_, calls_);
  dialog.show();
  QComboBox* formats = dialog.format_list();
  ASSERT_EQ(formats->count(), 3);
  EXPECT_EQ(formats->itemText(0), "MP3");
  EXPECT_EQ(formats->itemText(1), "FLAC");
  EXPECT_EQ(formats->itemText(2), "Opus");
  EXPECT_EQ(formats->currentIndex(), 0);
  EXPECT_TRUE(formats->isEnabled());
  EXPECT_TRUE(dialog.bitrate_list()->isEnabled());
  EXPECT_EQ(dialog.bitrate_list()->currentText(), "128 kbps");
  const std::pair<int, bool> choices[] = {{1, false}, {2, false}, {0, true}};
  for (const auto& [format, mp3] : choices) {
    formats->setCurrentIndex(format);
    formats->activated(format);
    EXPECT_EQ(dialog.rules().format_index, format);
    EXPECT_EQ(dialog.bitrate_list()->isEnabled(), mp3) << format;
    EXPECT_EQ(dialog.bitrate_list()->currentText(), "128 kbps");
  }
}

TEST_F(JobDialogsTest, TheMirrorDialogNamesAOneTrackAudioDiscAudio) {
  attach_audio_tracks('E', {75});
  ready();
  CMirrorDiscDlg dialog(default_folder(), prompts_, calls_);
  dialog.show();
  EXPECT_EQ(dialog.format_edit()->text(), "Audio");
  EXPECT_TRUE(dialog.start_button()->isEnabled());
}

TEST_F(JobDialogsTest, TheRipperListsOnlyAudioTracksAndNamesTheDataTrack) {
  attach('E', {{"MODE1/2352", 40}, {"AUDIO", 75}, {"AUDIO", 150}});
  attach_audio_tracks('F', {75, 150});
  ready();
  CRipperDlg dialog(default_folder(), prompts_, calls_);
  dialog.show();
  ASSERT_EQ(dialog.track_list()->count(), 2);
  EXPECT_EQ(dialog.track_list()->item(0)->text(), "Track 02, 0m : 01s");
  EXPECT_EQ(dialog.track_list()->item(1)->text(), "Track 03, 0m : 02s");
  EXPECT_EQ(dialog.selected_count_label()->text(), "2");
  EXPECT_EQ(dialog.data_tracks_label()->text(), "Track 1 is a data track; it is not ripped");
  EXPECT_TRUE(dialog.data_tracks_label()->isVisible());
  dialog.rules().drive_chosen(1);
  ASSERT_EQ(dialog.track_list()->count(), 2);
  EXPECT_EQ(dialog.track_list()->item(0)->text(), "Track 01, 0m : 01s");
  EXPECT_FALSE(dialog.data_tracks_label()->isVisible());
}

TEST_F(JobDialogsTest, TheRipperDestroyedMidJobEndsItsJobFirst) {
  // A long first track, sparse.
  attach_audio_disc('E', {0, 40000, 40040}, 40080);
  ready();
  auto dialog = std::make_unique<CRipperDlg>(default_folder(), prompts_, calls_);
  CShadeButton* ok = dialog->ok_button();
  destroy_mid_job(std::move(dialog), ok);
  expect_no_drive_open();
  // The stopped track leaves no partial file.
  EXPECT_FALSE(std::filesystem::exists(folder() / "images" / "1.mp3"));
  EXPECT_FALSE(std::filesystem::exists(folder() / "images" / "2.mp3"));
}

TEST_F(JobDialogsTest, TheMirrorDestroyedMidJobEndsItsJobFirst) {
  attach_audio_disc('E', {0, 40000, 40040}, 40080);
  ready();
  auto dialog = std::make_unique<CMirrorDiscDlg>(default_folder(), prompts_, calls_);
  CShadeButton* start = dialog->start_button();
  destroy_mid_job(std::move(dialog), start);
  expect_no_drive_open();
}

// The width a shaded control needs for its whole text: 6 pixels inside each edge, and for a
// check box its 16-pixel box and a gap of 4 before the text.
int needed_width(const CShadeButton* control, bool with_box) {
  // TextShowMnemonic leaves the ampersand out of the measured width, so "&Start" is measured as it
  // is drawn. For text 50 pixels wide the result is 62 without a box and 82 with one.
  const int text = control->fontMetrics().size(Qt::TextShowMnemonic, control->text()).width();
  return 2 * 6 + (with_box ? 16 + 4 : 0) + text;
}

// At each dialog's default size, in the default font and in one half as large again, every
// check box and button shows its whole text.
class ControlRoomTest : public JobDialogsTest, public ::testing::WithParamInterface<double> {};

TEST_P(ControlRoomTest, EveryControlHasRoomForItsWholeText) {
  attach_audio_tracks('E', {75, 150, 225});
  ready();
  const QFont default_font = QApplication::font();
  QFont font = default_font;
  font.setPointSizeF(default_font.pointSizeF() * GetParam());
  QApplication::setFont(font);
  CMirrorDiscDlg mirror(default_folder(), prompts_, calls_);
  CFolderImageDlg folder(default_folder(), prompts_);
  CRipperDlg ripper(default_folder(), prompts_, calls_);
  const std::vector<std::pair<QDialog*, std::vector<CShadeButton*>>> dialogs{
      {&mirror, {mirror.compress_box(), mirror.protected_box()}},
      {&folder, {folder.compress_box(), folder.protected_box()}},
      {&ripper, {ripper.playlist_box()}}};
  for (const auto& [dialog, boxes] : dialogs) {
    dialog->show();
    const std::string caption = dialog->windowTitle().toStdString();
    for (const CShadeButton* box : boxes) {
      EXPECT_GE(box->width(), needed_width(box, true))
          << caption << ": " << box->text().toStdString();
    }
    const auto controls = dialog->findChildren<CShadeButton*>();
    EXPECT_GE(controls.size(), 5) << caption;
    for (const CShadeButton* control : controls) {
      EXPECT_GE(control->width(), needed_width(control, false))
          << caption << ": " << control->text().toStdString();
    }
  }
  EXPECT_EQ(mirror.compress_box()->text(), "Use data compress");
  QApplication::setFont(default_font);
}

// The factors multiply the default point size: 1.0 keeps it, and 1.5 turns 10 points into 15.
INSTANTIATE_TEST_SUITE_P(FontScales, ControlRoomTest, ::testing::Values(1.0, 1.5));

}  // namespace
}  // namespace grelmdesk::testing
