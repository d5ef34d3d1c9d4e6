// The Settings dialog: how many virtual drives are wanted and the default folder. The drives are
// asked for their maximum, and told the number wanted, through the drive calls: the dialog says
// that it waits for the maximum and can be cancelled meanwhile.
#pragma once

#include <QDialog>
#include <string>

#include "grelmdesk/dialogs/settings_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace grelmdesk {

class DriveCalls;
class Prompts;
class VirtualDrives;

class CSettingsDlg final : public QDialog {
  Q_OBJECT

 public:
  // `default_folder` is the application's, changed on OK.
  CSettingsDlg(int drives_found, std::string& default_folder, VirtualDrives& drives,
               DriveCalls& calls, Prompts& prompts, QWidget* parent = nullptr);

  bool restart_wanted() const { return restart_wanted_; }
  QLineEdit* number_field() const { return number_; }
  QLineEdit* path_field() const { return path_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  // Shown while the drives have not told their maximum.
  QLabel* waiting_label() const { return waiting_; }
  void press_up() { step(+1); }
  void press_down() { step(-1); }
  void press_browse();

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void step(int direction);
  void show_state();
  void take_maximum(int maximum);

  std::string& default_folder_;
  VirtualDrives& drives_;
  DriveCalls& calls_;
  Prompts& prompts_;
  SettingsRules rules_;
  bool restart_wanted_ = false;
  QLineEdit* number_;
  QLineEdit* path_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QToolButton* up_;
  QToolButton* down_;
  QLabel* waiting_;
};

}  // namespace grelmdesk
