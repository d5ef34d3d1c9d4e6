// The shell's PlayerWindow over CPlayerDlg. The dialog is a child of the main window, which
// deletes it; without an owner the adapter deletes it.
#include "grelmdesk/player/player_window.h"

#include <QPointer>

#include "grelmdesk/player/player_dlg.h"

namespace grelmdesk {
namespace {

class PlayerDialogWindow final : public PlayerWindow {
 public:
  explicit PlayerDialogWindow(QWidget* owner)
      : dialog_(new CPlayerDlg(owner)), owned_(owner == nullptr) {}
  ~PlayerDialogWindow() override {
    if (owned_) delete dialog_.data();
  }
  PlayerDialogWindow(const PlayerDialogWindow&) = delete;
  PlayerDialogWindow& operator=(const PlayerDialogWindow&) = delete;

  QWidget* window() override { return dialog_; }
  void open_image(const std::string& path) override {
    dialog_->open_image(QString::fromStdString(path));
  }
  void refresh_controls() override { dialog_->update_buttons(); }

 private:
  QPointer<CPlayerDlg> dialog_;
  bool owned_;
};

}  // namespace

PlayerFactory make_player_factory() {
  return [](QWidget* owner) { return std::make_unique<PlayerDialogWindow>(owner); };
}

}  // namespace grelmdesk
