// The job dialogs end to end, from the main window's commands, against the running I/O
// supervisor host and discs attached from CUE/BIN sheets: an audio disc, a data disc and a folder
// are made into images that join the current category and are inserted into the three virtual
// drives; three tracks are ripped with a playlist; a long mirror and a long rip are aborted and
// started again at once. Run by jobs_e2e_test.sh, which starts the host, attaches the discs and
// then compares the drives' mounts with the sources.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/jobs/folder_image_dlg.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
#include "grelmdesk/jobs/ripper_dlg.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/left_view.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "platform/system_root.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Runs `drive` on the modal dialog that the command opens, once it is up.
template <typename Dialog>
void with_dialog(CMainFrame& frame, int command, const std::function<void(Dialog&)>& drive) {
  bool driven = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "command " << command << " opened no dialog";
    driven = true;
    drive(*dialog);
  });
  frame.actions().action(command)->trigger();
  EXPECT_TRUE(driven);
}

// Runs the event loop until `done`; false after 120 s.
bool wait_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

int index_of(QComboBox* list, char letter) {
  return list->findText(QString(QChar(letter)) + QStringLiteral(":"));
}

class JobsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    library_file_ = grelm::platform::system_root() / "category.inf";
    app_ = std::make_unique<CGrelmApp>(
        AppEnvironment{drives_, prompts_, library_file_, nullptr, PlayerFactory()});
    ASSERT_EQ(app_->start({QStringLiteral("grelmdesk")}), CGrelmApp::Start::Running);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(app_->main_frame(), &press);
    frame_ = app_->main_frame();
    out_ = variable("GRELM_E2E_OUT");
  }

  // The image in the list's last row goes into virtual drive `slot` (0, 1, 2 in letter order).
  void insert_last_row(std::size_t slot) {
    const char letter = drives_.virtual_letters().at(slot);
    // Filled again, the list holds no selection; then the last row alone is selected.
    frame_->list_view()->fill(app_->library, frame_->left_view()->current_category_name());
    frame_->list_view()->select_row(frame_->list_view()->row_count() - 1);
    frame_->update_command_ui();
    QAction* insert = frame_->actions().action(insert_command(letter));
    ASSERT_TRUE(insert->isEnabled());
    insert->trigger();
  }

  void mirror(char letter, const std::string& image, const std::string& title) {
    const int rows = frame_->list_view()->row_count();
    prompts_.message_answers.clear();
    with_dialog<CMirrorDiscDlg>(*frame_, kMirrorDisc, [&](CMirrorDiscDlg& dialog) {
      dialog.rules().drive_chosen(index_of(dialog.drive_list(), letter));
      dialog.rules().path_chosen(image);
      dialog.title_edit()->setText(QString::fromStdString(title));
      dialog.start_button()->click();
    });
    ASSERT_EQ(frame_->list_view()->row_count(), rows + 1);
    EXPECT_EQ(frame_->list_view()->cells(rows)[kTitle], title);
    EXPECT_EQ(prompts_.messages.back().text, "Progress complete!");
  }

  CoreVirtualDrives drives_;
  testing::ScriptedPrompts prompts_;
  std::filesystem::path library_file_;
  std::unique_ptr<CGrelmApp> app_;
  CMainFrame* frame_ = nullptr;
  std::string out_;
};

TEST_F(JobsEndToEnd, ImagesJoinTheCategoryAndInsertTracksRipAndAbortsLeaveNothingLocked) {
  ASSERT_EQ(drives_.virtual_letters().size(), 3u);
  mirror('E', out_ + "/audio.gmd", "Audio disc");
  insert_last_row(0);
  mirror('F', out_ + "/data.gmd", "Data disc");
  insert_last_row(1);

  const int rows = frame_->list_view()->row_count();
  with_dialog<CFolderImageDlg>(*frame_, kMirrorFolder, [&](CFolderImageDlg& dialog) {
    dialog.rules().source_chosen(variable("GRELM_E2E_FOLDER"));
    dialog.rules().path_chosen(out_ + "/folder.gmd");
    dialog.title_edit()->setText(QStringLiteral("Folder"));
    dialog.start_button()->click();
  });
  ASSERT_EQ(frame_->list_view()->row_count(), rows + 1);
  EXPECT_EQ(frame_->list_view()->cells(rows)[kTitle], "Folder");
  insert_last_row(2);

  // Three tracks with the playlist.
  with_dialog<CRipperDlg>(*frame_, kRipper, [&](CRipperDlg& dialog) {
    dialog.rules().drive_chosen(index_of(dialog.drive_list(), 'E'));
    dialog.rules().folder_chosen(out_ + "/mp3");
    dialog.playlist_box()->click();
    dialog.ok_button()->click();
  });
  EXPECT_EQ(prompts_.messages.back().text, "Progress complete!");

  // A long mirror aborted (the file deleted) and started again at once, then aborted again.
  with_dialog<CMirrorDiscDlg>(*frame_, kMirrorDisc, [&](CMirrorDiscDlg& dialog) {
    MirrorDiscRules& rules = dialog.rules();
    rules.drive_chosen(index_of(dialog.drive_list(), 'G'));
    rules.path_chosen(out_ + "/long.gmd");
    for (int round = 0; round < 2; ++round) {
      prompts_.message_answers = {true};
      dialog.start_button()->click();
      ASSERT_EQ(rules.state(), JobState::State::Busy) << "round " << round;
      ASSERT_TRUE(wait_until([&] { return rules.percent() > 0; }));
      dialog.abort_button()->click();
      ASSERT_TRUE(wait_until([&] { return rules.state() == JobState::State::Ready; }));
      EXPECT_FALSE(std::filesystem::exists(out_ + "/long.gmd"));
    }
    dialog.cancel_button()->click();
  });

  // A long rip aborted and started again at once, then aborted again.
  with_dialog<CRipperDlg>(*frame_, kRipper, [&](CRipperDlg& dialog) {
    RipperRules& rules = dialog.rules();
    rules.drive_chosen(index_of(dialog.drive_list(), 'H'));
    rules.folder_chosen(out_ + "/long-mp3");
    for (int round = 0; round < 2; ++round) {
      dialog.ok_button()->click();
      ASSERT_EQ(rules.state(), JobState::State::Busy) << "round " << round;
      ASSERT_TRUE(wait_until([&] { return rules.percent() > 0; }));
      dialog.abort_button()->click();
      ASSERT_TRUE(wait_until([&] { return rules.state() == JobState::State::Ready; }));
    }
    dialog.reject();
  });

  frame_->actions().action(kExit)->trigger();
}

}  // namespace
}  // namespace grelmdesk
