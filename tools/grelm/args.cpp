// Option and operand parsing shared by the commands.
#include "tools/grelm/args.h"

#include <algorithm>

namespace grelm::cli {
namespace {

const Option* find_option(std::span<const Option> options, std::string_view name) {
  const auto it = std::find_if(options.begin(), options.end(),
                               [&](const Option& option) { return option.name == name; });
  return it != options.end() ? &*it : nullptr;
}

}  // namespace

Args::Args(std::span<char* const> words, std::span<const Option> options,
           std::size_t operand_count) {
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (options_ended || !word.starts_with("--")) {
      operands_.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const std::string_view body = word.substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const Option* option = find_option(options, name);
    if (option == nullptr) throw UsageError("unknown option '--" + std::string(name) + "'");

    if (!option->takes_value) {
      if (equals != std::string_view::npos) {
        throw UsageError("option '--" + std::string(name) + "' takes no value");
      }
      options_[std::string(name)] = "";
    } else if (equals != std::string_view::npos) {
      options_[std::string(name)] = std::string(body.substr(equals + 1));
    } else if (i + 1 < words.size()) {
      options_[std::string(name)] = words[++i];
    } else {
      throw UsageError("option '--" + std::string(name) + "' needs a value");
    }
  }
  if (operands_.size() < operand_count) throw UsageError("missing operand");
  if (operands_.size() > operand_count) {
    throw UsageError("unexpected operand '" + operands_[operand_count] + "'");
  }
}

bool Args::has(std::string_view option) const { return options_.find(option) != options_.end(); }

const char* Args::value(std::string_view option) const {
  const auto it = options_.find(option);
  return it != options_.end() ? it->second.c_str() : nullptr;
}

}  // namespace grelm::cli
