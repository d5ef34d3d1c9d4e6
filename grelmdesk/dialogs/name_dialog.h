// The "Enter name" dialog of New category: one field, taken as typed.
#pragma once

#include <QDialog>

class QLineEdit;

namespace grelmdesk {

class CNameDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CNameDlg(QWidget* parent = nullptr);
  QString name() const;

 private:
  QLineEdit* name_;
};

}  // namespace grelmdesk
