// Posting of window messages as Qt events.
#include "grelmdesk/sound/posted_message.h"

#include <QCoreApplication>

namespace grelmdesk {

void post_message(QObject* target, QEvent::Type message, std::uint32_t wparam,
                  std::uint32_t lparam) {
  if (target != nullptr) {
    QCoreApplication::postEvent(target, new PostedMessage(message, wparam, lparam));
  }
}

}  // namespace grelmdesk
