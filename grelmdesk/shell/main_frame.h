// CMainFrame: the main window: toolbar, menus, status bar, the category tree and the image
// list side by side, the notification-area icon, and the dispatch of every command.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "grelmdesk/commands/command_enabling.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/shell/command_actions.h"
#include "grelmdesk/shell/player_seam.h"

class QLabel;
class QSplitter;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace grelmdesk {

class CGrelmApp;
class CGrelmdeskView;
class CLeftView;
class ImageCommands;
class ImageJobDialog;

class CMainFrame final : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CGrelmApp& app);
  ~CMainFrame() override;

  // The main menu with its Insert and Eject submenus (built once), and the tray icon.
  void build_main_menu_and_tray();
  void offer_pending_file(const std::string& path);
  // The player at its stored place, or at its first place beside the list when none is stored;
  // the category tree widens so that the player standing over it leaves the list free.
  void place_player(const std::optional<QPoint>& stored, bool visible);
  void remove_tray_icon();

  void run_command(int id);
  // Applies the enabling rules and check marks to every action, then again once a new look at
  // the drives is back.
  void update_command_ui();
  CommandContext command_context();

  // Empties the menu and lists the Insert (or Eject) item of each virtual drive of the last look
  // at the drives, and looks again.
  void fill_letter_menu(QMenu* menu, bool insert);

  CommandActions& actions() { return actions_; }
  CLeftView* left_view() const { return left_; }
  CGrelmdeskView* list_view() const { return list_; }
  QToolBar* toolbar() const { return toolbar_; }
  QToolButton* toolbar_button(int id) const;
  QMenu* insert_submenu() const { return insert_submenu_; }
  QMenu* eject_submenu() const { return eject_submenu_; }
  QMenu* category_popup() const { return category_popup_; }
  QMenu* image_popup() const { return image_popup_; }
  QLabel* clock_pane() const { return clock_; }
  ImageCommands& commands() { return *commands_; }

 public slots:
  // "InsertItemView": an image made by a job joins the current category.
  void insert_item_view(const QString& title, const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void apply_command_ui();
  // Looks at the drives off this thread unless a look is under way.
  void refresh_drive_states();
  // A look is back: the letter menus follow a change of letters.
  void take_drive_states(DriveStates states);
  void list_letters(QMenu* menu, bool insert);
  // The host stopped answering while the program ran: it is started again off this thread, which
  // the user is told, and it takes the drives' images again as at any start.
  void start_host_again();
  void create_toolbar();
  void create_status_bar();
  void create_context_menus();
  void show_image_popup(const QPoint& global_position);
  void refresh_clock();
  // The lower left corner of the category tree, inside its frame.
  QPoint player_first_place() const;
  // Shows the player; standing over the category tree, it gets the tree's width.
  void show_player();
  void make_room_for_player();
  // Restarts the host off this thread, saying so meanwhile, for a new number of drives.
  void restart_after_settings();
  // Runs the mirror disc or folder image dialog; the image it makes joins the current category.
  void run_image_job(ImageJobDialog& dialog);

  CGrelmApp& app_;
  CommandActions actions_;
  CLeftView* left_;
  CGrelmdeskView* list_;
  QSplitter* splitter_;
  std::unique_ptr<ImageCommands> commands_;
  std::unique_ptr<PlayerWindow> player_;
  DriveStates drive_states_;
  bool drive_look_pending_ = false;
  bool host_restart_pending_ = false;
  bool player_placed_ = false;  // the stored position and visibility have been applied
  QToolBar* toolbar_ = nullptr;
  QMenu* toolbar_insert_menu_ = nullptr;
  QMenu* toolbar_eject_menu_ = nullptr;
  QMenu* insert_submenu_ = nullptr;
  QMenu* eject_submenu_ = nullptr;
  QMenu* category_popup_ = nullptr;
  QMenu* image_popup_ = nullptr;
  QMenu* image_popup_insert_ = nullptr;
  QMenu* image_popup_eject_ = nullptr;
  QLabel* clock_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer clock_timer_;
  QTimer update_timer_;
};

}  // namespace grelmdesk
