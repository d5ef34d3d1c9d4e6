// Letters of the drive commands.
#include "grelmdesk/commands/command_ids.h"

namespace grelmdesk {
namespace {

constexpr int kLetters = 26;

std::optional<char> letter_from(int command, int first) {
  if (command < first || command >= first + kLetters) {
    return std::nullopt;
  }
  return static_cast<char>('A' + (command - first));
}

}  // namespace

std::optional<char> insert_letter(int command) { return letter_from(command, kInsertFirst); }
std::optional<char> eject_letter(int command) { return letter_from(command, kEjectFirst); }

}  // namespace grelmdesk
