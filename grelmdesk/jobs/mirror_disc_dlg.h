// CMirrorDiscDlg: "Mirror CD-Disc Image", the disc in a physical CD-ROM drive made into an
// image that joins the library.
#pragma once

#include "grelmdesk/jobs/image_job_dialog.h"
#include "grelmdesk/jobs/mirror_disc_rules.h"

class QComboBox;

namespace grelmdesk {

class CMirrorDiscDlg final : public ImageJobDialog {
  Q_OBJECT

 public:
  CMirrorDiscDlg(const std::string& default_folder, Prompts& prompts, DriveCalls& calls,
                 QWidget* parent = nullptr);

  MirrorDiscRules& rules() { return rules_; }
  QComboBox* drive_list() const { return drives_; }
  QLineEdit* format_edit() const { return format_; }
  QLineEdit* size_edit() const { return size_; }

 protected:
  void show_state() override;

 private:
  MirrorDiscRules rules_;
  QComboBox* drives_;
  QLineEdit* format_;
  QLineEdit* size_;
};

}  // namespace grelmdesk
