// The pieces the three job dialogs are built from: shaded push buttons and check boxes in the
// dialogs' style, labelled rows, the progress bar's display of a job, the refusal to close while
// a job runs, and the file dialog for an image path.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QGridLayout;
class QLineEdit;

namespace grelmdesk {

class CShadeButton;
class CTextProgressCtrl;

inline QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Soft bump, granularity 8, highlight 10.
CShadeButton* job_button(const QString& text, QWidget* parent);
// As a button, with the ticked and unticked icons over the button face lightened by 0x1E1E1E.
CShadeButton* job_check_box(const QString& text, QWidget* parent);
// A read-only edit for the texts the dialog computes.
QLineEdit* shown_field(QWidget* parent);
// "label" and the field in the next row of the grid, the field spanning `span` columns.
void add_row(QGridLayout* grid, const QString& label, QWidget* field, int span = 1);

// The percentage, or the bar's own text, shown only while a job runs.
void show_job_progress(CTextProgressCtrl* bar, int percent, bool text_shown,
                       const std::string& own_text);

// The file dialog for the image to write: starts on `current`, default extension "gmd".
std::optional<std::string> choose_image_path(QWidget* owner, const std::string& current);

// A modal job dialog that closing and Escape leave open while its job runs.
class JobDialog : public QDialog {
  Q_OBJECT

 public:
  JobDialog(std::function<bool()> can_close, QWidget* parent);
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<bool()> can_close_;
};

}  // namespace grelmdesk
