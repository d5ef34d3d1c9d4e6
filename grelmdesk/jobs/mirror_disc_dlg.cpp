// The mirror disc dialog's "From:" group over the shared controls.
#include "grelmdesk/jobs/mirror_disc_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "grelmdesk/commands/message_texts.h"

namespace grelmdesk {

CMirrorDiscDlg::CMirrorDiscDlg(const std::string& default_folder, Prompts& prompts,
                               DriveCalls& calls, QWidget* parent)
    : ImageJobDialog(rules_, prompts,
                     {QStringLiteral("&Browse"), QStringLiteral("Mirror progress"),
                      QStringLiteral("&Start"), QStringLiteral("&Cancel")},
                     parent),
      rules_(prompts, calls, default_folder),
      drives_(new QComboBox(this)),
      format_(shown_field(this)),
      size_(shown_field(this)) {
  setWindowTitle(QString::fromLatin1(kMirrorCaption));
  connect(drives_, &QComboBox::activated, this, [this](int index) { rules_.drive_chosen(index); });
  auto* from = new QGroupBox(QStringLiteral("From:"), this);
  auto* grid = new QGridLayout(from);
  grid->addWidget(drives_, 0, 0, 1, 2);
  add_row(grid, QStringLiteral("Format:"), format_);
  add_row(grid, QStringLiteral("Size:"), size_);
  lay_out(from);
  show_state();
}

void CMirrorDiscDlg::show_state() {
  {
    const QSignalBlocker quiet(drives_);
    // The drive list arrives once the drives have answered.
    if (drives_->count() != static_cast<int>(rules_.drives().size())) {
      drives_->clear();
      for (const std::string& entry : rules_.drives()) {
        drives_->addItem(qtext(entry));
      }
    }
    drives_->setCurrentIndex(rules_.selected_drive());
  }
  drives_->setEnabled(rules_.controls().source);
  format_->setText(qtext(rules_.format_text()));
  size_->setText(qtext(rules_.size_text()));
  ImageJobDialog::show_state();
}

}  // namespace grelmdesk
