// Named events of the played machine, as far as a program needs one to know it runs alone: the
// first process to create a name holds the event for its life, and a later creation of that
// name, while the holder lives, finds that it already existed. An event is a lock file in
// <system root>/events held with flock, so it ends with its holder, even one that crashed.
#pragma once

#include <string_view>

#include "facts/unique_fd.h"

namespace grelm::platform {

class NamedEvent {
 public:
  enum class Outcome { Created, AlreadyExisted, Failed };

  // Names are 1 to 64 letters, digits, dots and underscores; others fail.
  static NamedEvent create(std::string_view name);

  Outcome outcome() const { return outcome_; }
  // Lets go of the event; a later creation of the name then creates it anew.
  void close() { lock_.reset(); }

 private:
  NamedEvent(Outcome outcome, UniqueFd lock) : outcome_(outcome), lock_(std::move(lock)) {}

  Outcome outcome_;
  UniqueFd lock_;
};

}  // namespace grelm::platform
