// The application object: the program's lasting state (settings, drive count, library,
// pending file), the start-up sequence and the orderly shutdown.
#pragma once

#include <QFont>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "grelmdesk/library/image_library.h"
#include "grelmdesk/shell/player_seam.h"
#include "grelmdesk/shell/profile_settings.h"
#include "platform/named_event.h"

namespace grelmdesk {

class CMainFrame;
class CSplashWnd;
class DriveCalls;
class InstanceChannel;
class Prompts;
class VirtualDrives;

inline constexpr char kSingleInstanceEvent[] = "Ev.Grelm.CD.Single.Instance";

// What the program runs against: the windows use the real ones, tests their own.
struct AppEnvironment {
  VirtualDrives& drives;
  Prompts& prompts;
  std::filesystem::path library_file;
  std::function<void()> restart_computer;
  PlayerFactory player_factory;  // empty until a music player is built in
  // Where the calls that wait on a drive or the host run; none runs them on the caller's thread,
  // for drives that answer at once.
  DriveCalls* drive_calls = nullptr;
};

class CGrelmApp {
 public:
  // HandedOver: another instance runs and took the file named on the command line.
  enum class Start { Running, EndedSilently, AlreadyRunning, HandedOver, Damaged, HostNotRunning };

  explicit CGrelmApp(AppEnvironment environment);
  ~CGrelmApp();

  // The start-up steps in order; Running means the splash (or the main window) is up.
  Start start(const QStringList& arguments);
  // Writes the settings and the library, frees the library and lets go of the event. Runs once.
  void shutdown();

  AppEnvironment& environment() { return environment_; }
  DriveCalls& drive_calls() { return *drive_calls_; }
  CMainFrame* main_frame() const { return main_frame_.get(); }
  CSplashWnd* splash() const { return splash_.get(); }

  ProfileSettings settings;
  QFont link_font;
  int drive_count = 0;
  CImageLibrary library;
  std::optional<std::string> pending_file;

 private:
  void after_splash();
  // No setup program puts the driver into each user's system root, so a start without it
  // installs it and says so; why it could not be installed, empty when it is in place.
  std::string install_missing_driver();
  void take_handed_file(const std::string& path);
  // A second start asked for the window: it comes up unless the splash still stands before it.
  void bring_up_main_window();
  // First start: the columns no width was stored for fit the desktop's fonts.
  void fit_unstored_widths();
  // Keeps a copy of a damaged library file and tells the user; whether the file may be saved over.
  bool keep_damaged_library_file();

  AppEnvironment environment_;
  std::unique_ptr<DriveCalls> callers_thread_calls_;
  DriveCalls* drive_calls_;
  std::optional<grelm::platform::NamedEvent> single_instance_;
  std::unique_ptr<CMainFrame> main_frame_;
  std::unique_ptr<CSplashWnd> splash_;
  std::unique_ptr<InstanceChannel> channel_;
  bool shut_down_ = false;
  bool library_savable_ = true;
};

}  // namespace grelmdesk
