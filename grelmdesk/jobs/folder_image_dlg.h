// CFolderImageDlg: "Make disc image from folder", a folder laid out as an ISO 9660 image that
// joins the library.
#pragma once

#include "grelmdesk/jobs/folder_image_rules.h"
#include "grelmdesk/jobs/image_job_dialog.h"

namespace grelmdesk {

class CFolderImageDlg final : public ImageJobDialog {
  Q_OBJECT

 public:
  CFolderImageDlg(const std::string& default_folder, Prompts& prompts, QWidget* parent = nullptr);

  FolderImageRules& rules() { return rules_; }
  QLineEdit* source_edit() const { return source_; }

 protected:
  void show_state() override;
  void take_edits() override;

 private:
  FolderImageRules rules_;
  Prompts& prompts_;
  QLineEdit* source_;
  CShadeButton* source_browse_;
};

}  // namespace grelmdesk
