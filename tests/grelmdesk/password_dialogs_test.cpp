// The password dialogs' enabling rules and the refusal of differing entries.
#include "grelmdesk/dialogs/password_dialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "grelmdesk/controls/shade_button.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

using PasswordDialogsTest = testing::DeskTest;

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
  CPasswordDlg preset;
  preset.set_password("typed before");
  EXPECT_TRUE(preset.ok_button()->isEnabled());
  EXPECT_EQ(preset.password_edit()->text(), "typed before");
  EXPECT_EQ(preset.password(), "typed before");
}

}  // namespace
}  // namespace grelmdesk
