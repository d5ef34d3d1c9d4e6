// The controls that the mirror disc and folder image dialogs share: the "To:" group (path,
// Browse, free space), the "Settings:" group (title, maker, compression, Protected, Set
// password), the progress group and the three buttons, shown from and copied into the shared
// job rules.
#pragma once

#include "grelmdesk/jobs/image_job_rules.h"
#include "grelmdesk/jobs/job_widgets.h"

class QGroupBox;
class QLineEdit;

namespace grelmdesk {

class CShadeButton;
class CTextProgressCtrl;
class Prompts;

class ImageJobDialog : public JobDialog {
  Q_OBJECT

 public:
  QLineEdit* path_edit() const { return path_; }
  QLineEdit* free_space_edit() const { return free_space_; }
  QLineEdit* title_edit() const { return title_; }
  QLineEdit* maker_edit() const { return maker_; }
  CShadeButton* compress_box() const { return compress_; }
  CShadeButton* protected_box() const { return protected_; }
  CShadeButton* set_password_button() const { return set_password_; }
  CTextProgressCtrl* progress_bar() const { return bar_; }
  CShadeButton* start_button() const { return start_; }
  CShadeButton* abort_button() const { return abort_; }
  CShadeButton* cancel_button() const { return cancel_; }

 Q_SIGNALS:
  // "InsertItemView": the image joins the current category.
  void image_made(const QString& title, const QString& path);

 protected:
  // The texts in which the two dialogs differ. `rules` is used only from lay_out() on, so the
  // derived dialog may construct it after this base.
  struct Texts {
    QString browse;
    QString progress_group;
    QString start;
    QString cancel;
  };
  ImageJobDialog(ImageJobRules& rules, Prompts& prompts, const Texts& texts, QWidget* parent);
  // Lays the groups out under `source_group` and follows the rules from here on; called once
  // the rules and the dialog's own controls exist.
  void lay_out(QGroupBox* source_group);
  // Shows the fields and the control states.
  virtual void show_state();
  // Copies the edits into the fields.
  virtual void take_edits();

 private:
  void press_set_password();

  ImageJobRules& rules_;
  Prompts& prompts_;
  QLineEdit* path_;
  QLineEdit* free_space_;
  QLineEdit* title_;
  QLineEdit* maker_;
  CShadeButton* browse_;
  CShadeButton* compress_;
  CShadeButton* protected_;
  CShadeButton* set_password_;
  CTextProgressCtrl* bar_;
  CShadeButton* start_;
  CShadeButton* abort_;
  CShadeButton* cancel_;
  QString progress_group_;
};

}  // namespace grelmdesk
