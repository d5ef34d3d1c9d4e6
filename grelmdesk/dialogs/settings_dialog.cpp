// The Settings dialog's controls; its rules are SettingsRules.
#include "grelmdesk/dialogs/settings_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/prompts.h"

namespace grelmdesk {

CSettingsDlg::CSettingsDlg(int drives_found, std::string& default_folder, VirtualDrives& drives,
                           DriveCalls& calls, Prompts& prompts, QWidget* parent)
    : QDialog(parent),
      default_folder_(default_folder),
      drives_(drives),
      calls_(calls),
      prompts_(prompts),
      rules_(drives_found, default_folder),
      number_(new QLineEdit(this)),
      path_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("&OK"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      waiting_(new QLabel(QString::fromLatin1(kCountingLetters), this)) {
  setWindowTitle(QStringLiteral("Settings"));
  number_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
  number_->setMaximumWidth(60);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* arrow : {up_, down_}) {
    arrow->setFixedSize(18, 12);
    arrow->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, &CSettingsDlg::press_up);
  connect(down_, &QToolButton::clicked, this, &CSettingsDlg::press_down);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  arrows->addWidget(up_);
  arrows->addWidget(down_);

  auto* drive_group = new QGroupBox(QStringLiteral("Grelm CD Drive"), this);
  auto* drive_layout = new QGridLayout(drive_group);
  auto* number_row = new QHBoxLayout;
  number_row->setSpacing(0);
  number_row->addWidget(number_);
  number_row->addLayout(arrows);
  drive_layout->addLayout(number_row, 0, 0);
  drive_layout->addWidget(new QLabel(QStringLiteral("of Grelm CD drive wanted."), drive_group), 0,
                          1);
  auto* note = new QLabel(
      QStringLiteral("Maximum number of Grelm CD drive is according to your system's setting."),
      drive_group);
  note->setWordWrap(true);
  drive_layout->addWidget(note, 1, 0, 1, 2);
  waiting_->setWordWrap(true);
  drive_layout->addWidget(waiting_, 2, 0, 1, 2);

  auto* path_group = new QGroupBox(QStringLiteral("Path"), this);
  auto* path_layout = new QHBoxLayout(path_group);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), path_group);
  connect(browse, &QPushButton::clicked, this, &CSettingsDlg::press_browse);
  path_layout->addWidget(new QLabel(QStringLiteral("Default path:"), path_group));
  path_layout->addWidget(path_, 1);
  path_layout->addWidget(browse);

  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &CSettingsDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CSettingsDlg::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(drive_group);
  layout->addWidget(path_group);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  show_state();
  for (QLineEdit* field : {number_, path_}) {
    connect(field, &QLineEdit::textEdited, this, [this] {
      rules_.text_changed(number_->text().toStdString(), path_->text().toStdString());
      ok_->setEnabled(rules_.ok_enabled());
    });
  }
  // The call touches only the drives, which outlive the dialog.
  calls_.run(this, [this, &drives = drives_]() -> DriveCalls::Then {
    return [this, maximum = drives.maximum()] { take_maximum(maximum); };
  });
}

void CSettingsDlg::take_maximum(int maximum) {
  rules_.maximum_known(maximum);
  show_state();
}

void CSettingsDlg::show_state() {
  const QSignalBlocker quiet_number(number_);
  const QSignalBlocker quiet_path(path_);
  number_->setText(QString::number(rules_.drives_wanted()));
  path_->setText(QString::fromStdString(rules_.path()));
  ok_->setEnabled(rules_.ok_enabled());
  for (QWidget* number_control : std::initializer_list<QWidget*>{number_, up_, down_}) {
    number_control->setEnabled(!rules_.waiting());
  }
  waiting_->setVisible(rules_.waiting());
}

void CSettingsDlg::step(int direction) {
  rules_.step(direction);
  show_state();
}

void CSettingsDlg::press_browse() {
  // A cancelled picker leaves the path and the OK button as they were.
  if (const std::optional<std::string> folder = prompts_.choose_folder()) {
    rules_.folder_chosen(*folder);
    show_state();
  }
}

void CSettingsDlg::keyPressEvent(QKeyEvent* event) {
  // Up and Down act as the arrow buttons only while the number field has the focus; other keys go
  // on to QDialog, which handles Enter and Escape.
  if (number_->hasFocus() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    step(event->key() == Qt::Key_Up ? +1 : -1);
    return;
  }
  QDialog::keyPressEvent(event);
}

void CSettingsDlg::accept() {
  if (rules_.waiting()) {
    return;
  }
  const std::string number_text = number_->text().toStdString();
  if (const std::optional<std::string> error = rules_.validation_error(number_text)) {
    prompts_.message(*error, MessageKind::Plain);
    number_->setFocus();
    return;
  }
  const SettingsRules::Outcome outcome = rules_.accept(number_text, path_->text().toStdString());
  default_folder_ = outcome.default_folder;
  if (outcome.ask_restart) {
    restart_wanted_ = prompts_.message(kMustReboot, MessageKind::OkCancel);
    // Told after the dialog has closed; a restart asked for later follows it on the same thread.
    calls_.run(this, [&drives = drives_, count = outcome.drives_wanted]() -> DriveCalls::Then {
      drives.need(count);
      return {};
    });
  }
  QDialog::accept();
}

}  // namespace grelmdesk
