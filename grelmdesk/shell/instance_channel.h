// Files handed from a second start of the desktop program to the running one, so opening an
// image in the file manager while the program runs brings the image to it. The channel is a
// local socket in the system root's events folder, which only its user can enter.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <string>

namespace grelmdesk {

class InstanceChannel final : public QObject {
  Q_OBJECT

 public:
  // Starts listening; only the holder of the single-instance event calls this.
  bool listen();

  // Hands `path` (made absolute here) to the running instance; false when none listens.
  static bool hand_over(const std::string& path);

 signals:
  void file_handed(const std::string& path);

 private:
  void take_connection();

  QLocalServer server_;
};

}  // namespace grelmdesk
