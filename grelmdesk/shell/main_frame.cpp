// The main window's parts and the dispatch of its commands.
#include "grelmdesk/shell/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <ctime>
#include <numeric>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/image_commands.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/controls/hyperlink.h"
#include "grelmdesk/dialogs/about_dialog.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/dialogs/settings_dialog.h"
#include "grelmdesk/jobs/folder_image_dlg.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
#include "grelmdesk/jobs/ripper_dlg.h"
#include "grelmdesk/library/column_fit.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/left_view.h"
#include "grelmdesk/resources/artwork.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/help_page.h"
#include "grelmdesk/shell/maker_address.h"

namespace grelmdesk {
namespace {

constexpr int kTreeWidth = 136;
constexpr int kPlayerMargin = 4;
constexpr int kWindowFrameRoom = 40;
constexpr int kUsableHeight = 640;
constexpr int kClockMilliseconds = 1000;
constexpr int kUpdateMilliseconds = 500;
constexpr int kLinkPadding = 20;
constexpr char kReady[] = "Ready";
constexpr char kEveryDriveFull[] = "Every Grelm CD drive holds an image: eject one first.";
constexpr int kNoticeMilliseconds = 5000;

std::string host_not_restarted(const grelm::platform::HostStartResult& started) {
  if (started.state == grelm::platform::HostStart::NotInstalled) {
    return with_path(kHostNotRestarted, "the virtual drive driver is not installed");
  }
  return with_path(kHostNotRestarted, started.cause);
}

// Asks the drives `ask` through the drive calls unless such a question, marked by `pending`, is
// under way; `take` gets the answer back on this thread while `receiver` lives.
template <typename Ask, typename Take>
void ask_drives_once(DriveCalls& calls, QObject* receiver, VirtualDrives& drives, bool& pending,
                     Ask ask, Take take) {
  if (pending) {
    return;
  }
  pending = true;
  calls.run(receiver, [&drives, &pending, ask, take]() -> DriveCalls::Then {
    return [&pending, take, answer = ask(drives)]() mutable {
      pending = false;
      take(std::move(answer));
    };
  });
}

// The eight characters of a time such as 23:59:59 and the closing zero fit the buffer of 16.
// localtime_r writes into the caller's own structure instead of a shared one.
QString clock_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return QString::fromLatin1(text);
}

// Takes the wanted size, but at most nine tenths of the screen. On the fallback of 1024 by 768 the
// limits are 921 and 691, so a content width of 800 gives a window of 840 by 640. Multiplying
// before dividing keeps the integer result from falling to zero.
QSize usable_window_size(int content_width) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize available = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
  return QSize(std::min(available.width() * 9 / 10, content_width + kWindowFrameRoom),
               std::min(available.height() * 9 / 10, kUsableHeight));
}

}  // namespace

CMainFrame::CMainFrame(CGrelmApp& app)
    : app_(app),
      actions_(this, [this](int id) { run_command(id); }),
      left_(new CLeftView(app.library)),
      list_(new CGrelmdeskView(app.settings.column_widths, app.settings.list_style)),
      splitter_(new QSplitter(Qt::Horizontal, this)) {
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setWindowIcon(application_icon());
  create_toolbar();
  create_status_bar();

  splitter_->addWidget(left_);
  splitter_->addWidget(list_);
  splitter_->setStretchFactor(1, 1);
  const int tree_width = fitted_tree_width(kTreeWidth, left_->fontMetrics());
  const std::array<int, 8> widths = list_->column_widths();
  const int list_width = std::accumulate(widths.begin(), widths.end(), 0);
  splitter_->setSizes({tree_width, list_width});
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);

  commands_ =
      std::make_unique<ImageCommands>(app_.library, *left_, *list_, app_.environment().drives,
                                      app_.drive_calls(), app_.environment().prompts);
  commands_->set_waiting_shown([this](const std::string& waiting) {
    statusBar()->showMessage(QString::fromStdString(waiting));
    if (waiting.empty()) {
      update_command_ui();
    }
  });
  if (app_.environment().player_factory) {
    player_ = app_.environment().player_factory(this);
  }
  create_context_menus();

  connect(left_, &CLeftView::left_view_select_changed, this, [this] {
    list_->fill(app_.library, left_->current_category_name());
    update_command_ui();
  });
  connect(left_, &CLeftView::category_renamed, list_, &CGrelmdeskView::category_renamed);
  connect(left_, &CLeftView::context_menu_requested, this,
          [this](const QPoint& at) { category_popup_->exec(at); });
  connect(list_, &CGrelmdeskView::context_menu_requested, this, &CMainFrame::show_image_popup);
  connect(list_, &CGrelmdeskView::selection_changed, this, &CMainFrame::update_command_ui);
  connect(list_, &CGrelmdeskView::delete_requested, this, [this] {
    if (!list_->selected_rows().empty()) run_command(kDeleteImage);
  });
  connect(list_, &CGrelmdeskView::row_activated, this, [this] {
    if (list_->selected_rows().size() == 1) {
      commands_->insert_into_first_empty_drive([this] {
        statusBar()->showMessage(QString::fromLatin1(kEveryDriveFull), kNoticeMilliseconds);
      });
    }
    update_command_ui();
  });
  connect(&update_timer_, &QTimer::timeout, this, &CMainFrame::update_command_ui);
  update_timer_.start(kUpdateMilliseconds);
  setAcceptDrops(true);
  // The size the window has when it is not maximized, or when the window manager will not
  // maximize it: every column in view where the screen allows.
  resize(usable_window_size(tree_width + list_width));
  update_command_ui();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::create_toolbar() {
  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->setIconSize(QSize(32, 32));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setMovable(true);
  toolbar_->setFloatable(true);
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  const int layout[] = {
      kMirrorDisc, kMirrorFolder, kRipper,  0, kInsertButton, kEjectButton, 0, kSettings, 0,
      kLargeIcons, kSmallIcons,   kDetails, 0, kAbout};
  // A 0 in the layout stands for a separator, so a command with the id 0 could not be placed here.
  for (const int id : layout) {
    if (id == 0) {
      toolbar_->addSeparator();
    } else {
      toolbar_->addAction(actions_.action(id));
    }
  }
  toolbar_insert_menu_ = new QMenu(this);
  toolbar_eject_menu_ = new QMenu(this);
  // The letter menus are rebuilt at each opening, so they show the drives that exist at that
  // moment.
  connect(toolbar_insert_menu_, &QMenu::aboutToShow, this,
          [this] { fill_letter_menu(toolbar_insert_menu_, true); });
  connect(toolbar_eject_menu_, &QMenu::aboutToShow, this,
          [this] { fill_letter_menu(toolbar_eject_menu_, false); });
  toolbar_button(kInsertButton)->setMenu(toolbar_insert_menu_);
  toolbar_button(kEjectButton)->setMenu(toolbar_eject_menu_);
  // The arrow opens the menu directly, while a click on the button's face triggers the action,
  // which run_command answers by showing the same menu.
  for (const int id : {kInsertButton, kEjectButton}) {
    toolbar_button(id)->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // Every button as wide as the widest and as high as the highest.
  QSize largest(48, 41);
  // The buttons are measured after their menus and popup mode are set, because the arrow adds to
  // the size hint. Width and height grow separately: from 48 by 41, a hint of 60 by 38 gives 60 by
  // 41.
  for (const int id : layout) {
    if (id != 0) {
      largest = largest.expandedTo(toolbar_button(id)->sizeHint());
    }
  }
  for (const int id : layout) {
    if (id != 0) {
      toolbar_button(id)->setFixedSize(largest);
    }
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);
}

// The cast is needed because action() may create an action. The result is null for an action that
// is not on the toolbar, and the callers use it untested, so pass only ids from the toolbar's
// layout.
QToolButton* CMainFrame::toolbar_button(int id) const {
  return qobject_cast<QToolButton*>(
      toolbar_->widgetForAction(const_cast<CommandActions&>(actions_).action(id)));
}

void CMainFrame::create_status_bar() {
  QStatusBar* bar = statusBar();
  bar->showMessage(QString::fromLatin1(kReady));
  // A timed message ends with an empty text, which is replaced by the ready text. That sets off
  // the signal again, this time with a text, so the exchange stops there.
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
    if (message.isEmpty()) {
      bar->showMessage(QString::fromLatin1(kReady));
    }
  });
  clock_ = new QLabel(clock_text(), bar);
  clock_->setMinimumWidth(clock_->fontMetrics().horizontalAdvance(clock_text()) + 8);
  clock_->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(clock_);
  connect(&clock_timer_, &QTimer::timeout, this, &CMainFrame::refresh_clock);
  clock_timer_.start(kClockMilliseconds);

  auto* link_pane = new QWidget(bar);
  auto* link_layout = new QHBoxLayout(link_pane);
  link_layout->setContentsMargins(2, 0, 2, 0);
  link_layout->setSpacing(2);
  auto* link_icon = new QLabel(link_pane);
  link_icon->setPixmap(application_icon().pixmap(16, 16));
  auto* link = new CHyperLink(QString::fromLatin1(kMakerAddress), app_.link_font, link_pane);
  link_layout->addWidget(link_icon);
  link_layout->addWidget(link);
  link_pane->setFixedWidth(link->width() + kLinkPadding);
  bar->addPermanentWidget(link_pane);
}

void CMainFrame::refresh_clock() { clock_->setText(clock_text()); }

void CMainFrame::create_context_menus() {
  category_popup_ = new QMenu(this);
  category_popup_->addAction(actions_.action(kNewCategory));
  category_popup_->addAction(actions_.action(kDeleteCategory));
  category_popup_->addSeparator();
  category_popup_->addAction(actions_.action(kRenameCategory));

  image_popup_ = new QMenu(this);
  // These two carry their own wording but the same command ids, so they run the same code and are
  // enabled together with the main menu's actions.
  image_popup_->addAction(actions_.variant(kAddImage, QStringLiteral("&Add image...")));
  image_popup_->addAction(actions_.variant(kDeleteImage, QStringLiteral("&Delete image")));
  image_popup_->addSeparator();
  image_popup_->addAction(actions_.action(kSendToPlayer));
  image_popup_->addSeparator();
  image_popup_insert_ = image_popup_->addMenu(QStringLiteral("&Insert"));
  image_popup_eject_ = image_popup_->addMenu(QStringLiteral("&Eject"));
  for (QMenu* menu : {category_popup_, image_popup_}) {
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::update_command_ui);
  }
}

// Both submenus are filled before the popup opens, so their letters are current when the user
// reaches them.
void CMainFrame::show_image_popup(const QPoint& global_position) {
  fill_letter_menu(image_popup_insert_, true);
  fill_letter_menu(image_popup_eject_, false);
  image_popup_->exec(global_position);
}

void CMainFrame::fill_letter_menu(QMenu* menu, bool insert) {
  refresh_drive_states();
  list_letters(menu, insert);
  apply_command_ui();
}

void CMainFrame::list_letters(QMenu* menu, bool insert) {
  menu->clear();
  for (const char letter : drive_states_.letters) {
    menu->addAction(actions_.action(insert ? insert_command(letter) : eject_command(letter)));
  }
}

void CMainFrame::take_drive_states(DriveStates states) {
  const bool host_lost = drive_states_.host_running && !states.host_running;
  const bool letters_changed = states.letters != drive_states_.letters;
  drive_states_ = std::move(states);
  if (letters_changed) {
    const std::pair<QMenu*, bool> letter_menus[] = {
        {insert_submenu_, true},      {eject_submenu_, false},     {toolbar_insert_menu_, true},
        {toolbar_eject_menu_, false}, {image_popup_insert_, true}, {image_popup_eject_, false}};
    for (const auto& [menu, insert] : letter_menus) {
      if (menu != nullptr) {
        list_letters(menu, insert);
      }
    }
  }
  apply_command_ui();
  if (host_lost) {
    start_host_again();
  }
}

void CMainFrame::start_host_again() {
  ask_drives_once(
      app_.drive_calls(), this, app_.environment().drives, host_restart_pending_,
      [](VirtualDrives& drives) { return drives.start_host_on_need(); },
      [this](const grelm::platform::HostStartResult& started) {
        refresh_drive_states();
        const bool running = started.state == grelm::platform::HostStart::Running;
        app_.environment().prompts.message(running ? kHostRestarted : host_not_restarted(started),
                                           running ? MessageKind::Plain : MessageKind::Error);
      });
}

void CMainFrame::build_main_menu_and_tray() {
  QMenuBar* bar = menuBar();
  QMenu* category = bar->addMenu(QStringLiteral("&Category"));
  category->addAction(actions_.action(kNewCategory));
  category->addAction(actions_.action(kDeleteCategory));
  category->addAction(actions_.action(kRenameCategory));
  category->addSeparator();
  category->addAction(actions_.action(kAddImage));
  category->addAction(actions_.action(kDeleteImage));
  category->addSeparator();
  category->addAction(actions_.action(kExit));
  QMenu* mirror = bar->addMenu(QStringLiteral("&Mirror"));
  mirror->addAction(actions_.action(kMirrorDisc));
  mirror->addAction(actions_.action(kMirrorFolder));
  // "&Category" has C.
  QMenu* control = bar->addMenu(QStringLiteral("C&ontrol"));
  control->addAction(actions_.action(kSendToPlayer));
  control->addSeparator();
  insert_submenu_ = control->addMenu(QStringLiteral("&Insert"));
  eject_submenu_ = control->addMenu(QStringLiteral("&Eject"));
  fill_letter_menu(insert_submenu_, true);
  fill_letter_menu(eject_submenu_, false);
  QMenu* ripper = bar->addMenu(QStringLiteral("M&P3 Ripper"));
  ripper->addAction(actions_.action(kRipper));
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->addAction(actions_.action(kToggleToolbar));
  view->addAction(actions_.action(kToggleStatusBar));
  view->addAction(actions_.action(kMusicPlayer));
  view->addSeparator();
  view->addAction(actions_.action(kSettings));
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addAction(actions_.action(kHelp));
  help->addSeparator();
  help->addAction(actions_.action(kAbout));
  for (QMenu* menu : bar->findChildren<QMenu*>()) {
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::update_command_ui);
  }

  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(application_icon(), this);
    tray_->setToolTip(QString::fromLatin1(kAppTitle));
    tray_->show();
  }
  update_command_ui();
}

void CMainFrame::remove_tray_icon() {
  if (tray_ != nullptr) {
    tray_->hide();
  }
}

void CMainFrame::offer_pending_file(const std::string& path) {
  commands_->offer_pending_file(path);
}

void CMainFrame::place_player(const std::optional<QPoint>& stored, bool visible) {
  if (!player_) {
    return;
  }
  QWidget* player = player_->window();
  if (!stored && !player->testAttribute(Qt::WA_Resized)) {
    // The size its first showing would give it, which its first place depends on.
    player->adjustSize();
  }
  player->move(stored.value_or(player_first_place()));
  if (visible) {
    show_player();
    player->repaint();
  }
  player_placed_ = true;
}

void CMainFrame::show_player() {
  player_->window()->show();
  make_room_for_player();
}

QPoint CMainFrame::player_first_place() const {
  const QWidget* player = player_->window();
  const QPoint tree_bottom_left = left_->mapToGlobal(QPoint(0, left_->height()));
  return QPoint(tree_bottom_left.x() + kPlayerMargin,
                std::max(left_->mapToGlobal(QPoint(0, 0)).y(),
                         tree_bottom_left.y() - player->frameGeometry().height() - kPlayerMargin));
}

void CMainFrame::make_room_for_player() {
  const QRect player = player_->window()->frameGeometry();
  const int list_left = list_->mapToGlobal(QPoint(0, 0)).x();
  const int tree_left = left_->mapToGlobal(QPoint(0, 0)).x();
  if (player.left() >= list_left || player.right() < tree_left) {
    return;
  }
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.front() + sizes.back();
  const int needed = std::min(player.right() + 1 + kPlayerMargin - tree_left, total / 2);
  if (needed > sizes.front()) {
    splitter_->setSizes({needed, total - needed});
  }
}

CommandContext CMainFrame::command_context() {
  CommandContext context;
  context.current_category = left_->current_category_name();
  context.current_is_default = !app_.library.is_not_default(context.current_category);
  const std::vector<int> selected = list_->selected_rows();
  context.selected_rows = static_cast<int>(selected.size());
  if (selected.size() == 1) {
    context.selected_format = list_->cells(selected.front())[kFormat];
  }
  context.drive_filled = [this](char letter) { return drive_states_.holds_image(letter); };
  context.player_available = player_ != nullptr;
  return context;
}

void CMainFrame::update_command_ui() {
  apply_command_ui();
  refresh_drive_states();
}

void CMainFrame::refresh_drive_states() {
  ask_drives_once(
      app_.drive_calls(), this, app_.environment().drives, drive_look_pending_,
      [](VirtualDrives& drives) { return drives.states(); },
      [this](DriveStates states) { take_drive_states(std::move(states)); });
}

void CMainFrame::apply_command_ui() {
  const CommandContext context = command_context();
  const int style = list_->list_style();
  actions_.apply([&context](int id) { return command_enabled(id, context); },
                 [this, style](int id) -> std::optional<bool> {
                   switch (id) {
                     case kToggleToolbar:
                       return toolbar_->isVisible();
                     case kToggleStatusBar:
                       return statusBar()->isVisible();
                     case kLargeIcons:
                       return style == kLargeIconStyle;
                     case kSmallIcons:
                       return style == kSmallIconStyle;
                     case kDetails:
                       return style == kDetailsStyle;
                     case kMusicPlayer:
                       if (player_) {
                         const bool visible = player_->window()->isVisible();
                         // Until the player has been placed after the splash, its hidden
                         // window says nothing about the stored visibility.
                         if (player_placed_) {
                           app_.settings.player_visible = visible;
                         }
                         return visible;
                       }
                       return std::nullopt;
                     default:
                       return std::nullopt;
                   }
                 });
}

void CMainFrame::run_command(int id) {
  if (const std::optional<char> letter = insert_letter(id)) {
    commands_->insert(*letter);
    return;
  }
  if (const std::optional<char> letter = eject_letter(id)) {
    commands_->eject(*letter);
    return;
  }
  switch (id) {
    case kNewCategory:
      commands_->new_category();
      break;
    case kDeleteCategory:
      commands_->delete_category();
      break;
    case kRenameCategory:
      commands_->rename_category();
      break;
    case kAddImage:
      commands_->add_image();
      break;
    case kDeleteImage:
      commands_->delete_image();
      break;
    case kInsertButton:
    case kEjectButton:
      toolbar_button(id)->showMenu();
      break;
    case kSendToPlayer:
      if (player_) {
        if (const std::optional<std::string> path = commands_->unlocked_selected_image()) {
          player_->open_image(*path);
          show_player();
        }
      }
      break;
    case kMusicPlayer:
      if (player_) {
        player_->refresh_controls();
        show_player();
      }
      break;
    case kSettings: {
      CSettingsDlg dialog(app_.drive_count, app_.settings.default_folder, app_.environment().drives,
                          app_.drive_calls(), app_.environment().prompts, this);
      if (dialog.exec() == QDialog::Accepted && dialog.restart_wanted() &&
          app_.environment().restart_computer) {
        restart_after_settings();
      }
      break;
    }
    case kMirrorDisc: {
      CMirrorDiscDlg dialog(app_.settings.default_folder, app_.environment().prompts,
                            app_.drive_calls(), this);
      run_image_job(dialog);
      break;
    }
    case kMirrorFolder: {
      CFolderImageDlg dialog(app_.settings.default_folder, app_.environment().prompts, this);
      run_image_job(dialog);
      break;
    }
    case kRipper:
      CRipperDlg(app_.settings.default_folder, app_.environment().prompts, app_.drive_calls(), this)
          .exec();
      break;
    case kLargeIcons:
      list_->set_list_style(kLargeIconStyle);
      break;
    case kSmallIcons:
      list_->set_list_style(kSmallIconStyle);
      break;
    case kDetails:
      list_->set_list_style(kDetailsStyle);
      break;
    case kAbout:
      CAboutDlg(app_.link_font, this).exec();
      break;
    case kHelp:
      open_help_page();
      break;
    case kExit:
      close();
      break;
    case kToggleToolbar:
      toolbar_->setVisible(!toolbar_->isVisible());
      break;
    case kToggleStatusBar:
      statusBar()->setVisible(!statusBar()->isVisible());
      break;
    default:
      break;
  }
  update_command_ui();
}

void CMainFrame::restart_after_settings() {
  const QString waiting = QString::fromLatin1(kRestartWaiting);
  statusBar()->showMessage(waiting);
  // After the number wanted, which the dialog gave the same thread.
  app_.drive_calls().run(
      this, [this, waiting, restart = app_.environment().restart_computer]() -> DriveCalls::Then {
        restart();
        return [this, waiting] {
          if (statusBar()->currentMessage() == waiting) {
            statusBar()->clearMessage();
          }
        };
      });
}

void CMainFrame::run_image_job(ImageJobDialog& dialog) {
  connect(&dialog, &ImageJobDialog::image_made, this, &CMainFrame::insert_item_view);
  dialog.exec();
}

void CMainFrame::insert_item_view(const QString& title, const QString& path) {
  commands_->insert_item_view(title.toStdString(), path.toStdString());
}

// The widths, style and player state must be in the settings before shutdown() writes them.
// Without a player the three player values stay as loaded and are saved unchanged.
void CMainFrame::closeEvent(QCloseEvent* event) {
  app_.settings.column_widths = list_->column_widths();
  app_.settings.list_style = list_->list_style();
  if (player_) {
    app_.settings.player_x = player_->window()->x();
    app_.settings.player_y = player_->window()->y();
    app_.settings.player_visible = player_->window()->isVisible();
  }
  // The timer stops before shutdown() clears the library, so no timed update runs against the
  // emptied state.
  update_timer_.stop();
  app_.shutdown();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only if the entering drag was accepted, so drags without URLs end here.
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Links to remote places are skipped, so a drop holding nothing else passes on an empty list.
    if (url.isLocalFile()) {
      paths.push_back(url.toLocalFile().toStdString());
    }
  }
  commands_->add_dropped_files(paths);
  event->acceptProposedAction();
}

}  // namespace grelmdesk
