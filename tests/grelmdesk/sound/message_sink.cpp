// MessageSink and the event-loop helpers.
#include "tests/grelmdesk/sound/message_sink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace grelmdesk::test {

// Records the track-end and play-position messages that arrive at a QObject and runs the Qt event
// loop for the tests. Posted events reach the receiver while events are being processed, so a test
// has to call one of the two helpers before it looks at the record.
int MessageSink::count(QEvent::Type message) const {
  return static_cast<int>(std::count_if(received.begin(), received.end(),
                                        [&](const Received& r) { return r.message == message; }));
}

bool MessageSink::event(QEvent* event) {
  if (event->type() == WM_TRACK_END || event->type() == WM_PLAY_POSITION) {
    const auto* message = static_cast<PostedMessage*>(event);
    received.push_back({event->type(), message->wparam(), message->lparam()});
    return true;
  }
  // Other events keep QObject's own handling.
  return QObject::event(event);
}

bool run_events_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the time limit, so one that already holds succeeds without
  // processing events.
  while (!done()) {
    if (timer.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void run_queued_events() { QCoreApplication::processEvents(); }

}  // namespace grelmdesk::test
