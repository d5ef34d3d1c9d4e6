// grelm-player IMAGE [--play]: the music player window on its own, for trying an image by hand.
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "grelmdesk/player/player_dlg.h"

// Checks the arguments, opens the image in a player window and enters the event loop. Wrong usage
// returns 2 before the window is made, while a missing sound device is reported and the player
// still opens.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2 || arguments.size() > 3 ||
      (arguments.size() == 3 && arguments[2] != QLatin1String("--play"))) {
    std::fprintf(stderr, "usage: grelm-player IMAGE [--play]\n");
    return 2;
  }
  grelmdesk::CPlayerDlg player;
  if (!player.sound_created()) std::fprintf(stderr, "grelm-player: no sound device\n");
  player.open_image(arguments[1]);
  player.show();
  // Three arguments can only mean --play here, as the check above refused others.
  if (arguments.size() == 3) player.core().play();
  QObject::connect(&player, &QDialog::finished, &application, &QApplication::quit);
  application.setQuitOnLastWindowClosed(true);
  return QApplication::exec();
}
