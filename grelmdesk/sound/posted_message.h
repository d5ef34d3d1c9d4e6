// Window messages posted between threads of the desktop program, carried as Qt events with the
// message number as the event type and the two message parameters.
#pragma once

#include <QEvent>
#include <cstdint>

class QObject;

namespace grelmdesk {

inline constexpr int WM_APP = 0x8000;
inline constexpr QEvent::Type WM_TRACK_END = static_cast<QEvent::Type>(WM_APP + 4);
inline constexpr QEvent::Type WM_PLAY_POSITION = static_cast<QEvent::Type>(WM_APP + 5);

class PostedMessage : public QEvent {
 public:
  PostedMessage(QEvent::Type message, std::uint32_t wparam, std::uint32_t lparam)
      : QEvent(message), wparam_(wparam), lparam_(lparam) {}
  std::uint32_t wparam() const { return wparam_; }
  std::uint32_t lparam() const { return lparam_; }

 private:
  std::uint32_t wparam_;
  std::uint32_t lparam_;
};

// Queues the message for the target's thread; safe from any thread.
void post_message(QObject* target, QEvent::Type message, std::uint32_t wparam,
                  std::uint32_t lparam);

}  // namespace grelmdesk
