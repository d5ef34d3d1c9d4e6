// The two password dialogs: a "Password" group beside the key picture, OK and Cancel as shaded
// buttons.
#include "grelmdesk/dialogs/password_dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/resources/artwork.h"

namespace grelmdesk {
namespace {

// Builds two password dialogs on a common frame from lay_out, which answers the OK button so that
// each dialog can enable or disable it. Every edit copies the entries into rules_, and rules_
// decides whether OK is available. The dialog for a new password also checks both entries when
// accepted; the other can show an image name and widens itself to fit it.
constexpr int kCaptionButtons = 140;
constexpr int kImageMargin = 110;  // the picture and the group's frame beside the name
constexpr int kWidestPrompt = 900;

QLineEdit* hidden_entry(QWidget* parent) {
  auto* entry = new QLineEdit(parent);
  // The typed characters are masked on screen; text() still answers them in clear.
  entry->setEchoMode(QLineEdit::Password);
  return entry;
}

CShadeButton* dialog_button(const QString& text, QWidget* parent) {
  auto* button = new CShadeButton(text, CShadeButton::Kind::PushButton, parent);
  // With a colouring of 0 no tint is blended in, so the invalid QColor() is never used.
  button->set_shade(CShadeButton::kSoftBump, 8, 10, 0, QColor());
  button->setMinimumWidth(80);
  return button;
}

// The group of entries beside the picture, and the buttons below; answers the OK button.
CShadeButton* lay_out(QDialog& dialog, QFormLayout* entries) {
  auto* group = new QGroupBox(QStringLiteral("Password"), &dialog);
  // The entries were created as children of the dialog; setting the layout moves them under the
  // group.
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
  // accept() is virtual, so in CNewPasswordDlg this click runs the override with its check.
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
  // Connected only after lay_out has supplied ok_, which entries_changed uses.
  connect(password_, &QLineEdit::textChanged, this, &CNewPasswordDlg::entries_changed);
  connect(confirm_, &QLineEdit::textChanged, this, &CNewPasswordDlg::entries_changed);
}

void CNewPasswordDlg::entries_changed() {
  rules_.password = password_->text().toStdString();
  rules_.confirmation = confirm_->text().toStdString();
  ok_->setEnabled(rules_.ok_enabled());
}

void CNewPasswordDlg::accept() {
  // Takes the entries once more, so the check judges what the fields hold now. When it fails, the
  // dialog stays open with both entries kept.
  entries_changed();
  if (!rules_.accepted()) {
    prompts_.message(kPasswordsDiffer, MessageKind::Plain);
    return;
  }
  QDialog::accept();
}

CPasswordDlg::CPasswordDlg(QWidget* parent)
    : QDialog(parent), password_(hidden_entry(this)), image_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("The file is protected by a password"));
  auto* entries = new QFormLayout;
  image_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Stays hidden until set_image supplies a name, and fit_width leaves a hidden label out.
  image_->hide();
  entries->addRow(image_);
  entries->addRow(QStringLiteral("Password:"), password_);
  ok_ = lay_out(*this, entries);
  ok_->setEnabled(rules_.ok_enabled());
  fit_width();
  connect(password_, &QLineEdit::textChanged, this, [this](const QString& text) {
    rules_.password = text.toStdString();
    ok_->setEnabled(rules_.ok_enabled());
  });
}

void CPasswordDlg::set_image(const std::string& path) {
  // The label shows the bare file name; the whole path goes into the tooltip.
  const QString file = QString::fromStdString(std::filesystem::path(path).filename().string());
  image_->setText(QStringLiteral("Image: %1").arg(file));
  image_->setToolTip(QString::fromStdString(path));
  // Must come before fit_width, which would otherwise still count the name as 0 wide.
  image_->show();
  fit_width();
}

void CPasswordDlg::fit_width() {
  // The window manager draws the caption in about the title font, beside its own buttons.
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  const int caption = title.horizontalAdvance(windowTitle()) + kCaptionButtons;
  // isHidden() tells whether the label itself was hidden. isVisible() would also be false as long
  // as the dialog is not on screen, as in the constructor.
  const int name = image_->isHidden()
                       ? 0
                       : image_->fontMetrics().horizontalAdvance(image_->text()) + kImageMargin;
  // A caption of 400 and a name of 610 give 610, and a name of 1110 is held to 900. This is only a
  // minimum, so the user can still widen the dialog.
  setMinimumWidth(std::min(std::max(caption, name), kWidestPrompt));
}

void CPasswordDlg::set_password(const std::string& password) {
  password_->setText(QString::fromStdString(password));
  // setText signals only when the text really changes, so the rules and the OK button are set here
  // in any case. The rules receive the caller's string itself, not its round trip through the
  // field.
  rules_.password = password;
  ok_->setEnabled(rules_.ok_enabled());
}

}  // namespace grelmdesk
