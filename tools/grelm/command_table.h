// The commands of grelm by name, each with the function that runs it and its usage text, which
// "grelm help COMMAND", "grelm COMMAND --help" and the full "grelm --help" print.
#pragma once

#include <span>
#include <string_view>

namespace grelm::cli {

struct Command {
  std::string_view name;
  int (*run)(std::span<char* const> words);
  std::string_view synopsis;  // operands and options after "grelm name"
  std::string_view usage;     // lines of "  name OPERANDS  what it does", then its options
  bool uses_registry;         // reads or writes the machine hive (drive letters, driver settings)
};

std::span<const Command> commands();

// The command called `name`, or null.
const Command* find_command(std::string_view name);

}  // namespace grelm::cli
