// Start-up and shutdown of the desktop program.
#include "grelmdesk/shell/grelm_app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStatusBar>

#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/library/column_fit.h"
#include "grelmdesk/library/library_file.h"
#include "grelmdesk/resources/artwork.h"
#include "grelmdesk/shell/instance_channel.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/splash_window.h"
#include "platform/system_root.h"

namespace grelmdesk {

using grelm::platform::NamedEvent;

namespace {

std::string host_not_running_text(const std::string& cause) {
  std::string text = with_path(kHostNotRunning, cause);
  return with_path(text, grelm::platform::io_supervisor_start_command());
}

}  // namespace

CGrelmApp::CGrelmApp(AppEnvironment environment)
    : environment_(std::move(environment)), drive_calls_(environment_.drive_calls) {
  if (drive_calls_ == nullptr) {
    callers_thread_calls_ = std::make_unique<DriveCalls>(DriveCalls::Where::CallersThread);
    drive_calls_ = callers_thread_calls_.get();
  }
}

CGrelmApp::~CGrelmApp() {
  channel_.reset();
  splash_.reset();
  main_frame_.reset();
}

CGrelmApp::Start CGrelmApp::start(const QStringList& arguments) {
  single_instance_ = NamedEvent::create(kSingleInstanceEvent);
  if (single_instance_->outcome() == NamedEvent::Outcome::Failed) {
    return Start::EndedSilently;
  }
  if (single_instance_->outcome() == NamedEvent::Outcome::AlreadyExisted) {
    if (arguments.size() > 1 && InstanceChannel::hand_over(arguments.at(1).toStdString())) {
      return Start::HandedOver;
    }
    InstanceChannel::ask_to_raise();
    environment_.prompts.message(kAlreadyRunning, MessageKind::Plain);
    return Start::AlreadyRunning;
  }
  link_font = QApplication::font("QStatusBar");
  link_font.setUnderline(true);
  settings = load_profile_settings(std::filesystem::current_path().string());
  fit_unstored_widths();
  const std::string install_failure = install_missing_driver();
  const grelm::platform::HostStartResult host = environment_.drives.start_host_on_need();
  drive_count = static_cast<int>(environment_.drives.virtual_letters().size());
  if (load_library_file(environment_.library_file, library) == LibraryLoad::Damaged) {
    library_savable_ = keep_damaged_library_file();
  }
  if (drive_count == 0 && host.state == grelm::platform::HostStart::Failed) {
    environment_.prompts.message(host_not_running_text(host.cause), MessageKind::Error);
    return Start::HostNotRunning;
  }
  if (drive_count == 0) {
    environment_.prompts.message(
        install_failure.empty() ? kDamaged : std::string(kDamaged) + "\n\n" + install_failure,
        MessageKind::Error);
    return Start::Damaged;
  }
  if (!install_failure.empty()) {
    environment_.prompts.message(install_failure, MessageKind::Error);
  }
  if (arguments.size() > 1) {
    pending_file = arguments.at(1).toStdString();
  }
  main_frame_ = std::make_unique<CMainFrame>(*this);
  main_frame_->build_main_menu_and_tray();
  channel_ = std::make_unique<InstanceChannel>();
  QObject::connect(channel_.get(), &InstanceChannel::file_handed, main_frame_.get(),
                   [this](const std::string& path) { take_handed_file(path); });
  QObject::connect(channel_.get(), &InstanceChannel::raise_requested, main_frame_.get(),
                   [this] { bring_up_main_window(); });
  channel_->listen();
  splash_ = std::make_unique<CSplashWnd>(splash_picture());
  QObject::connect(splash_.get(), &CSplashWnd::closed, main_frame_.get(),
                   [this] { after_splash(); });
  splash_->start();
  return Start::Running;
}

std::string CGrelmApp::install_missing_driver() {
  if (environment_.drives.driver_installed()) {
    return {};
  }
  const std::vector<std::string> failures = environment_.drives.install_driver();
  if (failures.empty()) {
    environment_.prompts.message(
        with_path(kDriverInstalled, grelm::platform::system_root().string()), MessageKind::Plain);
    return {};
  }
  std::string steps;
  for (const std::string& failure : failures) {
    steps += (steps.empty() ? "" : "; ") + failure;
  }
  return with_path(kDriverNotInstalled, steps);
}

void CGrelmApp::fit_unstored_widths() {
  const std::array<int, 8> fitted =
      fitted_column_widths(settings.column_widths, QFontMetrics(QApplication::font("QTreeView")),
                           QFontMetrics(QApplication::font("QHeaderView")));
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    if (!settings.column_width_stored[i]) settings.column_widths[i] = fitted[i];
  }
}

bool CGrelmApp::keep_damaged_library_file() {
  const std::string file = environment_.library_file.string();
  std::string reason;
  const auto copy = keep_damaged_library(environment_.library_file, reason);
  const std::string text =
      with_path(kLibraryDamaged, file) + " " +
      (copy ? with_path(kLibraryKeptAs, copy->string()) : with_path(kLibraryNotKept, reason));
  environment_.prompts.message(text, MessageKind::Error);
  return copy.has_value();
}

void CGrelmApp::after_splash() {
  main_frame_->showMaximized();
  main_frame_->repaint();
  if (pending_file) {
    const std::string file = *std::exchange(pending_file, std::nullopt);
    main_frame_->offer_pending_file(file);
  }
  main_frame_->place_player(
      settings.player_position_stored
          ? std::optional<QPoint>(QPoint(settings.player_x, settings.player_y))
          : std::nullopt,
      settings.player_visible);
}

// A file from a second start: offered as a pending file once the main window shows.
void CGrelmApp::take_handed_file(const std::string& path) {
  if (splash_ && splash_->is_up()) {
    pending_file = path;
    return;
  }
  bring_up_main_window();
  main_frame_->offer_pending_file(path);
}

void CGrelmApp::bring_up_main_window() {
  if (splash_ && splash_->is_up()) {
    return;
  }
  main_frame_->setWindowState(main_frame_->windowState() & ~Qt::WindowMinimized);
  main_frame_->raise();
  main_frame_->activateWindow();
}

void CGrelmApp::shutdown() {
  if (shut_down_) {
    return;
  }
  shut_down_ = true;
  save_profile_settings(settings);
  if (library_savable_) {
    save_library_file(environment_.library_file, library);
  }
  library.clear();
  channel_.reset();
  if (single_instance_) {
    single_instance_->close();
  }
  if (main_frame_) {
    main_frame_->remove_tray_icon();
  }
}

}  // namespace grelmdesk
