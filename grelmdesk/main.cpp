// grelmdesk: the desktop program of Grelm CD 2002.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "facts/program_version.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/window_prompts.h"
#include "grelmdesk/player/player_window.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/program_path.h"
#include "platform/io_supervisor_restart.h"

namespace {

constexpr char kUsage[] =
    "Usage: grelmdesk [IMAGE.gmd] | --help | --version\n"
    "Opens the Grelm CD 2002 window; an image given is opened in it (handed to the window\n"
    "already running, if any). Qt's own options (-platform, -style...) are taken too.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they need no display.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(GRELM_VERSION_LINE("grelmdesk"), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tessal Group"));
  QApplication::setApplicationName(QStringLiteral("Grelm CD 2002"));

  grelmdesk::CoreVirtualDrives drives;
  // Ends before the drives it calls.
  grelmdesk::DriveCalls drive_calls(grelmdesk::DriveCalls::Where::OwnThread);
  grelmdesk::WindowPrompts prompts;
  grelmdesk::CGrelmApp app(
      grelmdesk::AppEnvironment{drives, prompts, grelmdesk::library_file_path(),
                                [] { grelm::platform::restart_io_supervisor(); },
                                grelmdesk::make_player_factory(), &drive_calls});
  if (app.start(QApplication::arguments()) != grelmdesk::CGrelmApp::Start::Running) {
    return 0;
  }
  prompts.set_owner(app.main_frame());
  QObject::connect(&application, &QApplication::aboutToQuit, [&app] { app.shutdown(); });
  const int code = QApplication::exec();
  if (drive_calls.stop()) {
    // A call left under way on the drive calls' thread may still reach the drives and the
    // library, so the program ends without destroying them: shutdown saved what lasts.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
