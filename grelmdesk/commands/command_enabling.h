// When each command of the main window is enabled, decided in one place from a snapshot of the
// window's state, and applied alike to menus, context menus, letter menus and the toolbar.
#pragma once

#include <functional>
#include <string>

namespace grelmdesk {

struct CommandContext {
  std::string current_category;
  bool current_is_default = false;
  int selected_rows = 0;
  std::string selected_format;  // the Format cell of the only selected row
  std::function<bool(char)> drive_filled;
  bool list_exists = true;
  bool player_available = false;  // the music player has been built into the program
};

bool command_enabled(int command, const CommandContext& context);

}  // namespace grelmdesk
