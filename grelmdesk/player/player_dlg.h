// CPlayerDlg: the music player window. A captionless tool window, moved by dragging its surface,
// with the track list, the time display and the transport buttons; it owns the sound stream and
// hands the button clicks and posted messages to its PlayerCore.
#pragma once

#include <QDialog>
#include <QPoint>
#include <map>
#include <string>

#include "grelmdesk/player/player_core.h"
#include "grelmdesk/sound/sound_stream.h"

class QLabel;
class QListWidget;

namespace grelmdesk {

class CLedDisplay;
class CShadeButton;

class CPlayerDlg : public QDialog, public PlayerView {
  Q_OBJECT

 public:
  enum ControlId {
    kPlay = 1054,
    kStop = 1055,
    kTrackList = 1056,
    kPrevious = 1057,
    kNext = 1058,
    kPause = 1059,
    kBack = 1060,
    kForward = 1061,
    kHide = 1062,
    kTime = 1063,
  };

  // `sound_device` is the ALSA device to play on.
  explicit CPlayerDlg(QWidget* owner = nullptr, const std::string& sound_device = "default");
  ~CPlayerDlg() override;

  // Loads an image; the caller shows the window.
  void open_image(const QString& path);
  void update_buttons();
  // Stops playing and gives back the sound device and the open image. Runs once, when the
  // application quits or at the latest when the window is destroyed; the main window records the
  // window's place and visibility itself.
  void close_down();

  PlayerCore& core() { return core_; }
  bool sound_created() const { return sound_created_; }
  CShadeButton* button(ControlId id) const { return buttons_.at(id); }
  QListWidget* track_list() const { return track_list_; }
  CLedDisplay* time_display() const { return time_display_; }
  // Says in the window that there is no sound device; shown only then.
  QLabel* no_sound_notice() const { return no_sound_; }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void clear_track_list() override;
  void add_track_line(const std::string& line) override;
  int selected_track_line() const override;
  void select_track_line(int line) override;
  void show_warning(const std::string& text) override;
  void show_buttons(const PlayerButtons& buttons) override;
  void post_play_position(std::uint32_t elapsed, std::uint32_t total) override;

  void build_controls();
  void show_icons();
  void show_play_position(std::uint32_t elapsed, std::uint32_t total);

  CSoundStream sound_;
  PlayerCore core_;
  bool sound_created_ = false;
  bool closed_down_ = false;
  QListWidget* track_list_ = nullptr;
  CLedDisplay* time_display_ = nullptr;
  QLabel* no_sound_ = nullptr;
  std::map<ControlId, CShadeButton*> buttons_;
  QPoint drag_offset_;
};

}  // namespace grelmdesk
