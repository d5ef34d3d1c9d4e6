// The two password dialogs: a "Password" group beside the key picture, OK and Cancel as shaded
// buttons.
#include "grelmdesk/dialogs/password_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/resources/artwork.h"

namespace grelmdesk {
namespace {

QLineEdit* hidden_entry(QWidget* parent) {
  auto* entry = new QLineEdit(parent);
  entry->setEchoMode(QLineEdit::Password);
  return entry;
}

CShadeButton* dialog_button(const QString& text, QWidget* parent) {
  auto* button = new CShadeButton(text, CShadeButton::Kind::PushButton, parent);
  button->set_shade(CShadeButton::kSoftBump, 8, 10, 0, QColor());
  button->setMinimumWidth(80);
  return button;
}

// The group of entries beside the picture, and the buttons below; answers the OK button.
CShadeButton* lay_out(QDialog& dialog, QFormLayout* entries) {
  auto* group = new QGroupBox(QStringLiteral("Password"), &dialog);
  group->setLayout(entries);
  auto* picture = new QLabel(&dialog);
  picture->setPixmap(application_icon().pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop);
  auto* body = new QHBoxLayout;
  body->addWidget(picture);
  body->addWidget(group, 1);
  CShadeButton* ok = dialog_button(QStringLiteral("&OK"), &dialog);
  CShadeButton* cancel = dialog_button(QStringLiteral("&Cancel"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(body);
  layout->addLayout(buttons);
  return ok;
}

}  // namespace

CNewPasswordDlg::CNewPasswordDlg(Prompts& prompts, QWidget* parent)
    : QDialog(parent),
      prompts_(prompts),
      password_(hidden_entry(this)),
      confirm_(hidden_entry(this)) {
  setWindowTitle(QStringLiteral("New password"));
  auto* entries = new QFormLayout;
  entries->addRow(QStringLiteral("Password:"), password_);
  entries->addRow(QStringLiteral("Confirm:"), confirm_);
  ok_ = lay_out(*this, entries);
  ok_->setEnabled(false);
  connect(password_, &QLineEdit::textChanged, this, &CNewPasswordDlg::entries_changed);
  connect(confirm_, &QLineEdit::textChanged, this, &CNewPasswordDlg::entries_changed);
}

void CNewPasswordDlg::entries_changed() {
  rules_.password = password_->text().toStdString();
  rules_.confirmation = confirm_->text().toStdString();
  ok_->setEnabled(rules_.ok_enabled());
}

void CNewPasswordDlg::accept() {
  entries_changed();
  if (!rules_.accepted()) {
    prompts_.message(kPasswordsDiffer, MessageKind::Plain);
    return;
  }
  QDialog::accept();
}

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), password_(hidden_entry(this)) {
  setWindowTitle(QStringLiteral("The file is protected by a password"));
  auto* entries = new QFormLayout;
  entries->addRow(QStringLiteral("Password:"), password_);
  ok_ = lay_out(*this, entries);
  ok_->setEnabled(rules_.ok_enabled());
  connect(password_, &QLineEdit::textChanged, this, [this](const QString& text) {
    rules_.password = text.toStdString();
    ok_->setEnabled(rules_.ok_enabled());
  });
}

void CPasswordDlg::set_password(const std::string& password) {
  password_->setText(QString::fromStdString(password));
  rules_.password = password;
  ok_->setEnabled(rules_.ok_enabled());
}

}  // namespace grelmdesk
