// An auto-reset event that a poll loop can wait on together with other file descriptors.
#pragma once

namespace grelmdesk {

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void signal();
  void reset();

 private:
  int fd_;
};

}  // namespace grelmdesk
