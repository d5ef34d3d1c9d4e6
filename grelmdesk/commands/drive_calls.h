// The calls that wait on a drive or on the drives' host (a table of contents, the drive list, an
// insert or an eject), kept off the user-interface thread: they run one after another on a thread
// of their own, and what follows each runs back on the user-interface thread, so that the windows
// keep painting while a drive or the host takes its time. Drives that answer at once (as tests
// play them) may run them on the caller's thread instead.
#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace grelmdesk {

class DriveCalls final : public QObject {
  Q_OBJECT

 public:
  // What runs on the user-interface thread once the call is back.
  using Then = std::function<void()>;
  // The call itself; it answers what follows it.
  using Call = std::function<Then()>;

  enum class Where { OwnThread, CallersThread };

  explicit DriveCalls(Where where);
  // Stops, then waits for the call under way.
  ~DriveCalls() override;
  DriveCalls(const DriveCalls&) = delete;
  DriveCalls& operator=(const DriveCalls&) = delete;

  // Queues `call`; what it answers runs unless `receiver` is gone by then.
  void run(QObject* receiver, Call call);

  // Drops the queued calls and takes no more, without waiting for a call under way (a host that
  // does not answer holds it up to its deadline); what that call answers never runs. True when
  // such a call is under way: a program that ends without waiting for it must not destroy what
  // it reaches.
  bool stop();

 private:
  struct Queued {
    QPointer<QObject> receiver;  // read on the user-interface thread only
    Call call;
  };
  void work();

  Where where_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopped_ = false;
  bool calling_ = false;
  std::thread worker_;
};

}  // namespace grelmdesk
