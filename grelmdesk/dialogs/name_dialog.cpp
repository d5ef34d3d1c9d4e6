// The "Enter name" dialog.
#include "grelmdesk/dialogs/name_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grelmdesk {

// Asks for one line of text and leaves its meaning to the caller. OK and Cancel only set the
// dialog's result, and an empty field can be accepted too.
CNameDlg::CNameDlg(QWidget* parent) : QDialog(parent), name_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Enter name"));
  auto* group = new QGroupBox(QStringLiteral("Category name"), this);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(new QLabel(QStringLiteral("The name of category:"), group));
  // Adding the field to this layout makes the group its parent in place of the dialog.
  group_layout->addWidget(name_);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

// Answers the current text untrimmed, after Cancel as well, so the caller has to look at the
// dialog's result first.
QString CNameDlg::name() const { return name_->text(); }

}  // namespace grelmdesk
