// The system report.
#include "grelmdesk/dialogs/system_info_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>
#include <thread>

#include "grelmcore/grelmcore.h"
#include "platform/system_root.h"

namespace grelmdesk {
namespace {

// Collects a plain text report on the system, its screen and its drives, and shows it in a
// read-only dialog. system_report() asks gm_get_type about each letter from A to Z and joins its
// lines at the end; the dialog takes the text once, when constructed, so later changes do not
// appear. drive_kind() gives an empty string for a type it has no words for, which leaves that
// drive out of the report.
QString drive_kind(int type) {
  switch (type) {
    case 0:
      return QStringLiteral("Grelm CD virtual drive");
    case 1:
      return QStringLiteral("CD-ROM drive");
    case 3:
      return QStringLiteral("disk");
    default:
      return QString();
  }
}

}  // namespace

QString system_report() {
  QStringList lines;
  lines << QStringLiteral("System: %1").arg(QSysInfo::prettyProductName())
        << QStringLiteral("Kernel: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion())
        << QStringLiteral("Machine: %1 (%2)")
               .arg(QSysInfo::machineHostName(), QSysInfo::currentCpuArchitecture())
        << QStringLiteral("Processors: %1").arg(std::thread::hardware_concurrency())
        << QStringLiteral("System root: %1")
               .arg(QString::fromStdString(grelm::platform::system_root().string()));
  // primaryScreen() is null when there is no screen, and the line is then left out.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    lines << QStringLiteral("Screen: %1 x %2")
                 .arg(screen->size().width())
                 .arg(screen->size().height());
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const QString kind = drive_kind(gm_get_type(letter));
    if (!kind.isEmpty()) {
      lines << QStringLiteral("Drive %1: %2").arg(QChar(letter)).arg(kind);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

CSystemInfoDlg::CSystemInfoDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("System Information"));
  auto* text = new QPlainTextEdit(system_report(), this);
  text->setReadOnly(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the box emits rejected() for it and not accepted().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  // The window opens maximized; this size applies once the user restores it.
  resize(560, 380);
  setWindowState(Qt::WindowMaximized);
}

}  // namespace grelmdesk
