// The password dialogs' enabling rules and the refusal of differing entries.
#include "grelmdesk/dialogs/password_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "grelmdesk/controls/shade_button.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

using PasswordDialogsTest = testing::DeskTest;

// OK is enabled as soon as both fields hold text; whether they agree is checked only on accepting.
// The entries here differ in case alone, so the comparison must be case-sensitive.
TEST_F(PasswordDialogsTest, NewPasswordNeedsBothEntriesAlike) {
  CNewPasswordDlg dialog(prompts_);
  EXPECT_EQ(dialog.windowTitle(), "New password");
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  dialog.password_edit()->setText(QStringLiteral("Secret"));
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  dialog.confirm_edit()->setText(QStringLiteral("secret"));
  EXPECT_TRUE(dialog.ok_button()->isEnabled());
  dialog.accept();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Two passwords do not match!");
  // The refusal leaves the dialog unaccepted and the entries as typed, so the user can correct one
  // field and accept again.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.confirm_edit()->text(), "secret");
  dialog.confirm_edit()->setText(QStringLiteral("Secret"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.password(), "Secret");
  EXPECT_EQ(dialog.password_edit()->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordDialogsTest, PromptEnablesOkOnlyWithText) {
  CPasswordDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "The file is protected by a password");
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  dialog.password_edit()->setText(QStringLiteral("a"));
  EXPECT_TRUE(dialog.ok_button()->isEnabled());
  dialog.password_edit()->clear();
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  // A password set from code must enable OK just as typed text does, otherwise a remembered
  // password could not be confirmed without editing it.
  CPasswordDlg preset;
  preset.set_password("typed before");
  EXPECT_TRUE(preset.ok_button()->isEnabled());
  EXPECT_EQ(preset.password_edit()->text(), "typed before");
  EXPECT_EQ(preset.password(), "typed before");
}

TEST_F(PasswordDialogsTest, PromptNamesTheImageAndIsWideEnoughForItsTexts) {
  CPasswordDlg dialog;
  const std::string path = "/srv/images/A rather long name of a protected disc image.gmd";
  dialog.set_image(path);
  // The layout gives the widgets their final sizes when the dialog is shown; widths measured
  // earlier would say nothing about the texts.
  dialog.show();
  EXPECT_EQ(dialog.image_label()->text(),
            "Image: A rather long name of a protected disc image.gmd");
  // The label carries the file name alone, so the folder can be seen only in the tool tip.
  EXPECT_EQ(dialog.image_label()->toolTip().toStdString(), path);
  EXPECT_GE(dialog.image_label()->width(),
            dialog.image_label()->fontMetrics().horizontalAdvance(dialog.image_label()->text()));
  // The title is measured in the font registered for title bars, which may differ from the
  // dialog's own font.
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  EXPECT_GT(dialog.width(), title.horizontalAdvance(dialog.windowTitle()));
}

}  // namespace
}  // namespace grelmdesk
