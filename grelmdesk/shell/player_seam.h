// Where the music player plugs into the shell: the shell asks the factory for the player
// window once, when the main window is created. Until a player is built into the program the
// factory is empty, no window is made, and the player's commands stay disabled.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace grelmdesk {

class PlayerWindow {
 public:
  virtual ~PlayerWindow() = default;
  // The modeless window, owned by the main window.
  virtual QWidget* window() = 0;
  // Loads an audio image whose password, if any, has been checked.
  virtual void open_image(const std::string& path) = 0;
  virtual void refresh_controls() = 0;
};

using PlayerFactory = std::function<std::unique_ptr<PlayerWindow>(QWidget* owner)>;

}  // namespace grelmdesk
