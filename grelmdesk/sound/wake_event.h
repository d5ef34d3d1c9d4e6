// An auto-reset event that a poll loop can wait on together with other file descriptors.
#pragma once

#include "facts/unique_fd.h"

namespace grelmdesk {

class WakeEvent {
 public:
  WakeEvent();

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  void signal();
  void reset();

 private:
  grelm::UniqueFd fd_;
};

}  // namespace grelmdesk
