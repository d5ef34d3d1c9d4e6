// The job dialogs' windows over their rules: captions, what the controls show and enable, the
// refusal to close while a job runs, and the ripper's track list.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
#include "grelmdesk/jobs/ripper_dlg.h"
#include "tests/grelmdesk/jobs/job_fixture.h"

namespace grelmdesk::testing {
namespace {

using State = JobState::State;

class JobDialogsTest : public JobTest {};

TEST_F(JobDialogsTest, TheMirrorDialogShowsItsDiscAndCannotCloseWhileBusy) {
  attach_data_disc('E', 400000, "SHOWN");
  ready();
  CMirrorDiscDlg dialog(default_folder(), prompts_);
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

TEST_F(JobDialogsTest, TheRipperListsTheTracksAndCountsTheSelection) {
  attach_audio_tracks('E', {75, 150, 225});
  ready();
  CRipperDlg dialog(default_folder(), prompts_);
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

}  // namespace
}  // namespace grelmdesk::testing
