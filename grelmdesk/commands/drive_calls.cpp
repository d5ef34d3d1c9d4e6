// The drive calls' thread and the way back to the user-interface thread.
#include "grelmdesk/commands/drive_calls.h"

#include <QMetaObject>

namespace grelmdesk {

DriveCalls::DriveCalls(Where where) : where_(where) {
  if (where_ == Where::OwnThread) {
    worker_ = std::thread([this] { work(); });
  }
}

DriveCalls::~DriveCalls() {
  stop();
  if (worker_.joinable()) {
    worker_.join();
  }
}

bool DriveCalls::stop() {
  bool under_way = false;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    queue_.clear();
    under_way = calling_;
  }
  wake_.notify_one();
  return under_way;
}

void DriveCalls::run(QObject* receiver, Call call) {
  if (where_ == Where::CallersThread) {
    if (Then then = call()) {
      then();
    }
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) {
      return;
    }
    queue_.push_back(Queued{QPointer<QObject>(receiver), std::move(call)});
  }
  wake_.notify_one();
}

void DriveCalls::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    if (stopped_) {
      return;
    }
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    calling_ = true;
    lock.unlock();
    Then then = next.call();
    lock.lock();
    calling_ = false;
    if (stopped_) {
      lock.unlock();
      return;
    }
    // Posted to this object, which outlives the thread; the receiver is looked at over there.
    QMetaObject::invokeMethod(
        this,
        [receiver = std::move(next.receiver), then = std::move(then)] {
          if (receiver && then) {
            then();
          }
        },
        Qt::QueuedConnection);
  }
}

}  // namespace grelmdesk
