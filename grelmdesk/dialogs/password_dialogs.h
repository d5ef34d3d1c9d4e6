// CNewPasswordDlg asks for a new image password twice; CPasswordDlg asks for the password of a
// protected image. Neither checks a password against an image.
#pragma once

#include <QDialog>
#include <string>

#include "grelmdesk/dialogs/password_rules.h"

class QLabel;

class QLineEdit;

namespace grelmdesk {

class CShadeButton;
class Prompts;

class CNewPasswordDlg final : public QDialog {
  Q_OBJECT

 public:
  CNewPasswordDlg(Prompts& prompts, QWidget* parent = nullptr);

  const std::string& password() const { return rules_.password; }
  QLineEdit* password_edit() const { return password_; }
  QLineEdit* confirm_edit() const { return confirm_; }
  CShadeButton* ok_button() const { return ok_; }

  void accept() override;

 private:
  void entries_changed();

  Prompts& prompts_;
  NewPasswordRules rules_;
  QLineEdit* password_;
  QLineEdit* confirm_;
  CShadeButton* ok_;
};

class CPasswordDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CPasswordDlg(QWidget* parent = nullptr);

  // Presets the entry, as when the prompt is shown again after a wrong password.
  void set_password(const std::string& password);
  // Names the image asked for, and widens the dialog to show its name and its caption whole.
  void set_image(const std::string& path);
  QLabel* image_label() const { return image_; }
  const std::string& password() const { return rules_.password; }
  QLineEdit* password_edit() const { return password_; }
  CShadeButton* ok_button() const { return ok_; }

 private:
  // Wide enough for the caption and the image's name.
  void fit_width();

  PasswordPromptRules rules_;
  QLineEdit* password_;
  QLabel* image_;
  CShadeButton* ok_;
};

}  // namespace grelmdesk
