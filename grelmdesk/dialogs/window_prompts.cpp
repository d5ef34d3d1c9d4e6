// Message boxes and dialogs for the prompts.
#include "grelmdesk/dialogs/window_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "grelmdesk/dialogs/name_dialog.h"
#include "grelmdesk/dialogs/password_dialogs.h"

namespace grelmdesk {

bool WindowPrompts::message(const std::string& text, MessageKind kind) {
  QMessageBox box(owner_);
  box.setWindowTitle(QString::fromLatin1(kAppTitle));
  box.setText(QString::fromStdString(text));
  switch (kind) {
    case MessageKind::Plain:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageKind::Error:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageKind::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageKind::QuestionOkCancel:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
  }
  return box.exec() == QMessageBox::Ok;
}

bool WindowPrompts::ask_password(const std::string& image_path, std::string& password) {
  CPasswordDlg dialog(owner_);
  dialog.set_image(image_path);
  dialog.set_password(password);
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  password = dialog.password();
  return true;
}

std::optional<std::string> WindowPrompts::ask_category_name() {
  CNameDlg dialog(owner_);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.name().toStdString();
}

std::optional<std::string> WindowPrompts::choose_image_file() {
  QFileDialog dialog(owner_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The suite's own images, and the disc files the drives serve in place.
  dialog.setNameFilters({QStringLiteral("Disc images (*.gmd *.iso *.img *.bin *.cue *.toc)"),
                         QStringLiteral("Grelm CD image files (*.gmd)"),
                         QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("gmd"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> WindowPrompts::choose_folder() {
  const QString folder =
      QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Directory"));
  if (folder.isEmpty()) {
    return std::nullopt;
  }
  return folder.toStdString();
}

}  // namespace grelmdesk
