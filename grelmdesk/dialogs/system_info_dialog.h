// The system information view that stands in for "msinfo32.exe": the machine, the system and
// the played machine's drives, in one read-only page.
#pragma once

#include <QDialog>
#include <QString>

namespace grelmdesk {

// The report as text, one "name: value" line each.
QString system_report();

class CSystemInfoDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CSystemInfoDlg(QWidget* parent = nullptr);
};

}  // namespace grelmdesk
