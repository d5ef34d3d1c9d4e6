// The main window's command numbers; the drive commands are numbered by letter.
#pragma once

#include <optional>

namespace grelmdesk {

enum CommandId : int {
  kMirrorDisc = 32771,
  kSettings = 32772,
  kMirrorFolder = 32773,
  kNewCategory = 32774,
  kAddImage = 32775,
  kDeleteImage = 32776,
  kDeleteCategory = 32778,
  kRenameCategory = 32779,
  kInsertFirst = 32780,  // + letter - 'A'
  kEjectFirst = 32806,   // + letter - 'A'
  kInsertButton = 32832,
  kEjectButton = 32833,
  kRipper = 32834,
  kMusicPlayer = 32835,
  kSendToPlayer = 32836,
  kAbout = 57664,
  kExit = 57665,
  kHelp = 57666,
  kToggleToolbar = 59392,
  kToggleStatusBar = 59393,
  kSmallIcons = 59408,
  kLargeIcons = 59409,
  kDetails = 59411,
};

constexpr int insert_command(char letter) { return kInsertFirst + (letter - 'A'); }
constexpr int eject_command(char letter) { return kEjectFirst + (letter - 'A'); }

// The letter of a drive command, nothing for any other command.
std::optional<char> insert_letter(int command);
std::optional<char> eject_letter(int command);

}  // namespace grelmdesk
