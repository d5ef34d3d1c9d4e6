// grelmdesk: the desktop program of Grelm CD 2002.
#include <QApplication>

#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/window_prompts.h"
#include "grelmdesk/player/player_window.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/program_path.h"
#include "platform/io_supervisor_restart.h"

// Builds the drives, prompts and app on the stack, then enters the event loop only when start()
// reports Running; any other result ends the process with code 0. The app is declared last, so it
// is destroyed before the drives and prompts it was given.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tessal Group"));
  QApplication::setApplicationName(QStringLiteral("Grelm CD 2002"));

  grelmdesk::CoreVirtualDrives drives;
  grelmdesk::WindowPrompts prompts;
  grelmdesk::CGrelmApp app(grelmdesk::AppEnvironment{
      drives, prompts, grelmdesk::library_file_path(),
      [] { grelm::platform::restart_io_supervisor(); }, grelmdesk::make_player_factory()});
  if (app.start(QApplication::arguments()) != grelmdesk::CGrelmApp::Start::Running) {
    return 0;
  }
  // The prompts get their owner only once a Running start has been confirmed.
  prompts.set_owner(app.main_frame());
  QObject::connect(&application, &QApplication::aboutToQuit, [&app] { app.shutdown(); });
  return QApplication::exec();
}
