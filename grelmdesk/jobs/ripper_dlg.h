// CRipperDlg: "Ripper to mp3", the audio tracks of the disc in a physical CD-ROM drive encoded
// into MP3 files (or another format chosen beside the MP3 settings), with an optional playlist.
#pragma once

#include <array>

#include "grelmdesk/jobs/job_widgets.h"
#include "grelmdesk/jobs/ripper_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace grelmdesk {

class CShadeButton;
class CTextProgressCtrl;

class CRipperDlg final : public JobDialog {
  Q_OBJECT

 public:
  CRipperDlg(const std::string& default_folder, Prompts& prompts, DriveCalls& calls,
             QWidget* parent = nullptr);

  RipperRules& rules() { return rules_; }
  QComboBox* drive_list() const { return drives_; }
  QListWidget* track_list() const { return tracks_; }
  QComboBox* format_list() const { return format_; }
  QComboBox* bitrate_list() const { return bitrate_; }
  QLabel* data_tracks_label() const { return data_tracks_; }
  QLabel* current_track_label() const { return current_; }
  QLabel* selected_count_label() const { return count_; }
  CShadeButton* playlist_box() const { return playlist_; }
  CShadeButton* secure_box() const { return secure_; }
  CShadeButton* ok_button() const { return ok_; }
  CShadeButton* abort_button() const { return abort_; }
  CShadeButton* cancel_button() const { return cancel_; }
  CTextProgressCtrl* progress_bar() const { return bar_; }

 private:
  void show_state();
  void take_controls();

  RipperRules rules_;
  Prompts& prompts_;
  QComboBox* drives_;
  QListWidget* tracks_;
  QLabel* data_tracks_;
  QLineEdit* folder_;
  CShadeButton* browse_;
  QLineEdit* free_space_;
  QComboBox* format_;
  QComboBox* version_;
  QComboBox* bitrate_;
  std::array<QRadioButton*, 4> modes_{};
  CShadeButton* playlist_;
  CShadeButton* secure_;
  QLabel* current_;
  QLabel* count_;
  CTextProgressCtrl* bar_;
  CShadeButton* ok_;
  CShadeButton* abort_;
  CShadeButton* cancel_;
};

}  // namespace grelmdesk
