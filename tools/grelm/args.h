// The command line of one command: options from the command's table, then its operands.
// "--name value" and "--name=value" both work; "--" ends the options.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace grelm::cli {

// A command line the command cannot run; main prints it with the usage hint.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Option {
  std::string_view name;  // without the leading "--"
  bool takes_value = false;
};

class Args {
 public:
  // Parses `words` (the command's arguments, after its name); throws UsageError for an unknown
  // option, a missing value, or a number of operands other than `operand_count`.
  Args(std::span<char* const> words, std::span<const Option> options, std::size_t operand_count);

  bool has(std::string_view option) const;
  // The option's value, or null when it was not given.
  const char* value(std::string_view option) const;
  const char* operand(std::size_t i) const { return operands_.at(i).c_str(); }

 private:
  std::map<std::string, std::string, std::less<>> options_;
  std::vector<std::string> operands_;
};

}  // namespace grelm::cli
