// The enabling table.
#include "grelmdesk/commands/command_enabling.h"

#include "grelmdesk/commands/command_ids.h"

namespace grelmdesk {

bool command_enabled(int command, const CommandContext& context) {
  if (insert_letter(command)) {
    return context.selected_rows == 1;
  }
  if (const std::optional<char> letter = eject_letter(command)) {
    return context.drive_filled && context.drive_filled(*letter);
  }
  switch (command) {
    case kDeleteCategory:
    case kRenameCategory:
      return !context.current_category.empty() && !context.current_is_default;
    case kDeleteImage:
      return context.selected_rows >= 1;
    case kSendToPlayer:
      return context.player_available && context.selected_rows == 1 &&
             context.selected_format == "Audio";
    case kMusicPlayer:
      return context.player_available;
    case kLargeIcons:
    case kSmallIcons:
    case kDetails:
      return context.list_exists;
    default:
      return true;
  }
}

}  // namespace grelmdesk
