// A receiver for the messages that the sound output and the player post, with a way to run the
// event loop until an expected message has come.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

#include "grelmdesk/sound/posted_message.h"

namespace grelmdesk::test {

struct Received {
  QEvent::Type message;
  std::uint32_t wparam;
  std::uint32_t lparam;
};

class MessageSink : public QObject {
 public:
  std::vector<Received> received;
  int count(QEvent::Type message) const;

 protected:
  bool event(QEvent* event) override;
};

// Processes events until `done` answers true; false when 10 s pass first, which only guards
// against a hang.
bool run_events_until(const std::function<bool()>& done);
// Processes the events already queued.
void run_queued_events();

}  // namespace grelmdesk::test
