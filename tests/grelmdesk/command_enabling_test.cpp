// The enabling table and the drive commands' numbers and texts.
#include "grelmdesk/commands/command_enabling.h"

#include <gtest/gtest.h>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/command_texts.h"

namespace grelmdesk {
namespace {

// Compares command enabling, numbering and texts with expected values, without opening a window.
// This helper builds the state that command_enabled reads, by default an ordinary category with
// only drive F filled and the player available, so a case names just what differs. The format is
// set only when exactly one row is selected. The later tests turn letters into command numbers and
// back, and split prompts into their parts.
CommandContext context(int rows, const std::string& category = "Games", bool is_default = false,
                       const std::string& format = "Data") {
  CommandContext c;
  c.current_category = category;
  c.current_is_default = is_default;
  c.selected_rows = rows;
  c.selected_format = rows == 1 ? format : "";
  c.drive_filled = [](char letter) { return letter == 'F'; };
  c.player_available = true;
  return c;
}

TEST(CommandEnabling, Table) {
  struct Case {
    int command;
    CommandContext context;
    bool enabled;
  };
  // The cases show what each command hangs on: changing a category needs a named one that is not
  // the default, deleting images needs at least one row, and inserting needs exactly one. Ejecting
  // depends on the drive being filled, not on the selection.
  const Case cases[] = {
      {kNewCategory, context(0, ""), true},
      {kAddImage, context(0, ""), true},
      {kDeleteCategory, context(0), true},
      {kRenameCategory, context(0), true},
      {kDeleteCategory, context(0, "Default category", true), false},
      {kRenameCategory, context(0, "", false), false},
      {kDeleteImage, context(0), false},
      {kDeleteImage, context(2), true},
      {insert_command('E'), context(1), true},
      {insert_command('E'), context(0), false},
      {insert_command('E'), context(2), false},
      {eject_command('F'), context(0), true},
      {eject_command('E'), context(1), false},
      {kInsertButton, context(0), true},
      {kEjectButton, context(0), true},
      {kSendToPlayer, context(1, "Games", false, "Audio"), true},
      {kSendToPlayer, context(1, "Games", false, "Data"), false},
      {kSendToPlayer, context(1, "Games", false, "Invalid"), false},
      {kSendToPlayer, context(2, "Games", false, "Audio"), false},
      {kMusicPlayer, context(0), true},
      {kSettings, context(0), true},
      {kMirrorDisc, context(0), true},
      {kMirrorFolder, context(0), true},
      {kRipper, context(0), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_enabled(c.command, c.context), c.enabled)
        << c.command << " rows " << c.context.selected_rows << " in '" << c.context.current_category
        << "'";
  }
}

TEST(CommandEnabling, PlayerCommandsWaitForThePlayer) {
  // One selected Audio row enables kSendToPlayer in the table above, so here only the missing
  // player can disable it.
  CommandContext c = context(1, "Games", false, "Audio");
  c.player_available = false;
  EXPECT_FALSE(command_enabled(kSendToPlayer, c));
  EXPECT_FALSE(command_enabled(kMusicPlayer, c));
}

TEST(CommandIds, DriveCommandsAreNumberedByLetter) {
  // The number is 32780 plus the letter's distance from 'A', so 'E' gives 32784. The eject numbers
  // follow directly after the 26 insert numbers.
  EXPECT_EQ(insert_command('A'), 32780);
  EXPECT_EQ(insert_command('E'), 32784);
  EXPECT_EQ(insert_command('Z'), 32805);
  EXPECT_EQ(eject_command('A'), 32806);
  EXPECT_EQ(eject_command('Z'), 32831);
  EXPECT_EQ(insert_letter(32784), 'E');
  EXPECT_EQ(eject_letter(32831), 'Z');
  // 32806 is the first eject number and 32832 is one past the last, so each lies just outside the
  // range asked for.
  EXPECT_EQ(insert_letter(32806), std::nullopt);
  EXPECT_EQ(eject_letter(32832), std::nullopt);
}

TEST(CommandTexts, EjectFormForEveryFifthLetter) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // These are the letters whose distance from 'A' divides by five: 0, 5, 10, 15, 20 and 25. The
    // expected spelling differs for them and must match exactly.
    const bool form = std::string("AFKPUZ").find(letter) != std::string::npos;
    EXPECT_EQ(eject_text(letter),
              std::string(form ? "Eject form" : "Eject from") + " Grelm CD Drive " + letter + ":");
  }
  EXPECT_EQ(insert_text('G'), "Insert to Grelm CD Drive G:");
}

TEST(CommandTexts, ToolbarTextsFollowTheLastLineBreak) {
  const std::pair<int, const char*> cases[] = {
      {kMirrorDisc, "CD"},          {kMirrorFolder, "Folder"},    {kRipper, "Ripper"},
      {kInsertButton, "Insert"},    {kEjectButton, "Eject"},      {kSettings, "Settings"},
      {kLargeIcons, "Large Icons"}, {kSmallIcons, "Small Icons"}, {kDetails, "Details"},
      {kAbout, "About..."}};
  for (const auto& [id, text] : cases) {
    // Goes through the whole list without stopping at a match, so an id that appears more than
    // once is checked at each entry.
    for (const CommandText& command : command_texts()) {
      if (command.id == id) {
        EXPECT_EQ(tooltip_of(command.prompt), text);
      }
    }
  }
  // The other half of the split: the part before the line break is the prompt, the part after it
  // the tooltip.
  EXPECT_EQ(prompt_of("Launch help\nHelp"), "Launch help");
}

}  // namespace
}  // namespace grelmdesk
