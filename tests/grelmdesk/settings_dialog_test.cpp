// The Settings dialog's arrows, validation and what OK does.
#include "grelmdesk/dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "grelmdesk/commands/drive_calls.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

// Each test opens a CSettingsDlg over the folder, drives, calls and prompts held by the fixture,
// works it through its fields and arrow, browse and OK handlers, then reads the outcome back.
// Field texts and the OK button show the state while editing; after accept() the results lie in
// folder_, drives_.needed, prompts_.messages and the dialog's own result. Answers for the prompts
// must be queued before the call that asks. Loops that open several dialogs share one fixture, so
// they clear the records that would otherwise add up.
class SettingsDialogTest : public testing::DeskTest {
 protected:
  std::unique_ptr<CSettingsDlg> dialog(int found, int maximum) {
    drives_.maximum_letters = maximum;
    return std::make_unique<CSettingsDlg>(found, folder_, drives_, calls_, prompts_);
  }
  // Sends one key press per character, with key code 0 so that only the event's text carries the
  // character. Unlike setText, this makes QLineEdit emit textEdited as it does for a user.
  // Existing text is not replaced, so callers clear the field first.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
    }
  }

  std::string folder_ = "C:\\Images";
  // The tests read drives_.needed straight after accept(), with no waiting or event loop in
  // between.
  DriveCalls calls_{DriveCalls::Where::CallersThread};
};

TEST_F(SettingsDialogTest, OpensWithTheStateAndOkDisabled) {
  auto d = dialog(1, 4);
  EXPECT_EQ(d->number_field()->text(), "1");
  EXPECT_EQ(d->path_field()->text(), "C:\\Images\\");
  EXPECT_FALSE(d->ok_button()->isEnabled());
  EXPECT_EQ(d->windowTitle(), "Settings");
}

TEST_F(SettingsDialogTest, ArrowsStepWithinOneToTheMaximum) {
  auto d = dialog(1, 4);
  QStringList shown;
  // Three presses go from 1 to the maximum of 4; the other two must leave it there.
  for (int i = 0; i < 5; ++i) {
    d->press_up();
    shown << d->number_field()->text();
  }
  EXPECT_EQ(shown, (QStringList{"2", "3", "4", "4", "4"}));
  EXPECT_TRUE(d->ok_button()->isEnabled());
  // A fresh dialog stands at 1 again, the lower bound, so one press down must change nothing.
  auto low = dialog(1, 4);
  low->press_down();
  EXPECT_EQ(low->number_field()->text(), "1");
}

TEST_F(SettingsDialogTest, TypingEnablesOkAndTheArrowsStepFromTheTypedNumber) {
  auto d = dialog(1, 4);
  d->number_field()->clear();
  type(d->number_field(), QStringLiteral("3"));
  EXPECT_TRUE(d->ok_button()->isEnabled());
  d->press_down();
  EXPECT_EQ(d->number_field()->text(), "2");
}

TEST_F(SettingsDialogTest, ArrowClickKeepsATypedPathAndATypedNumber) {
  for (const int direction : {+1, -1}) {
    auto d = dialog(1, 4);
    d->number_field()->clear();
    type(d->number_field(), QStringLiteral("3"));
    d->path_field()->clear();
    type(d->path_field(), QStringLiteral("/srv/typed"));
    if (direction > 0) {
      d->press_up();
    } else {
      d->press_down();
    }
    EXPECT_EQ(d->path_field()->text(), "/srv/typed") << direction;
    EXPECT_EQ(d->number_field()->text(), direction > 0 ? "4" : "2");
    // The number is now 4 or 2 instead of the 1 found, so accept() asks about the restart.
    // Declining must not keep the typed path from being stored.
    prompts_.message_answers = {false};
    d->accept();
    EXPECT_EQ(folder_, "/srv/typed");
  }
}

TEST_F(SettingsDialogTest, ValidationKeepsTheDialogOpen) {
  struct Case {
    int maximum;
    const char* typed;
    const char* message;
  };
  // 0 and 5 lie just outside 1 to 4, and an empty field has its own message. With a maximum of 0
  // the range is empty, so even 1 is refused.
  const Case cases[] = {
      {4, "0", "Please enter an integer between 1 and 4."},
      {4, "5", "Please enter an integer between 1 and 4."},
      {4, "", "Please enter an integer."},
      {0, "1", "Please enter an integer between 1 and 0."},
  };
  for (const Case& c : cases) {
    auto d = dialog(1, c.maximum);
    d->number_field()->setText(QString::fromLatin1(c.typed));
    prompts_.messages.clear();
    d->accept();
    ASSERT_EQ(prompts_.messages.size(), 1u) << c.typed;
    EXPECT_EQ(prompts_.messages[0].text, c.message);
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(drives_.needed.empty());
  }
}

TEST_F(SettingsDialogTest, PathOnlyChangesTheFolderWithoutAsking) {
  auto d = dialog(2, 4);
  d->accept();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  // The field showed a trailing separator; storing takes it off again, so an untouched path comes
  // back as it was.
  EXPECT_EQ(folder_, "C:\\Images");
  d = dialog(2, 4);
  d->path_field()->setText(QStringLiteral("/data/images/"));
  d->accept();
  EXPECT_EQ(folder_, "/data/images");
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_TRUE(drives_.needed.empty());
  EXPECT_FALSE(d->restart_wanted());
}

TEST_F(SettingsDialogTest, NewNumberGoesToTheDrivesWhateverTheRestartAnswer) {
  for (const bool answer : {false, true}) {
    drives_.needed.clear();
    auto d = dialog(1, 4);
    d->press_up();
    prompts_.messages.clear();
    prompts_.message_answers = {answer};
    d->accept();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "To take effect, you must reboot!");
    EXPECT_EQ(prompts_.messages[0].kind, MessageKind::OkCancel);
    // One press up from 1 asks for 2 drives under both answers; only restart_wanted() follows the
    // answer.
    EXPECT_EQ(drives_.needed, std::vector<int>{2});
    EXPECT_EQ(d->restart_wanted(), answer);
  }
}

TEST_F(SettingsDialogTest, PathFieldEndsInTheFoldersSeparator) {
  // The added separator is the kind the stored path uses, and "/" already ends in one, so it is
  // not doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Images", "C:\\Images\\"}, {"/data/images", "/data/images/"}, {"/", "/"}, {"", "/"}};
  for (const auto& [stored, shown] : cases) {
    folder_ = stored;
    EXPECT_EQ(dialog(1, 4)->path_field()->text(), shown) << stored;
  }
}

TEST_F(SettingsDialogTest, BrowseShowsTheChosenFolder) {
  auto d = dialog(1, 4);
  prompts_.folder_answers = {std::string("/srv/images")};
  d->press_browse();
  // A browsed path is shown as chosen, with no separator added, and enables OK though the number
  // is unchanged.
  EXPECT_EQ(d->path_field()->text(), "/srv/images");
  EXPECT_TRUE(d->ok_button()->isEnabled());
}

}  // namespace
}  // namespace grelmdesk
