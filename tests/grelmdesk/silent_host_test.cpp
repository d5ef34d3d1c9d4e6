// The main window against a drives' host whose socket takes requests and never answers them:
// the window keeps painting, an insert and Settings say that they wait, the mirror, ripper and
// Settings dialogs can be cancelled, and the drive calls stop without waiting for the host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/image_commands.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/dialogs/settings_dialog.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
#include "grelmdesk/jobs/ripper_dlg.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "platform/device_server.h"
#include "platform/virtual_drive_letters.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

using std::chrono::milliseconds;

// "\\.\GRELM98" served by a host that holds every request until it is released.
class SilentHost {
 public:
  SilentHost() {
    std::error_code error;
    server_ = grelm::platform::DeviceServer::open(
        "\\\\.\\GRELM98",
        [this](std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>) {
          std::unique_lock lock(mutex_);
          ++requests_;
          released_.notify_all();
          released_.wait(lock, [this] { return answering_; });
          return grelm::platform::DeviceAnswer{};
        },
        error);
    EXPECT_TRUE(server_) << error.message();
    if (server_) serving_ = std::thread([this] { server_->serve(); });
  }
  ~SilentHost() {
    release();
    if (serving_.joinable()) {
      server_->stop();
      serving_.join();
    }
  }
  void release() { answer(true); }
  // Holds the requests from now on again.
  void hold() { answer(false); }
  // Whether a request came within ten seconds.
  bool request_came() {
    std::unique_lock lock(mutex_);
    return released_.wait_for(lock, std::chrono::seconds(10), [this] { return requests_ > 0; });
  }

 private:
  void answer(bool answering) {
    {
      const std::lock_guard lock(mutex_);
      answering_ = answering;
    }
    released_.notify_all();
  }

  std::unique_ptr<grelm::platform::DeviceServer> server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool answering_ = false;
  int requests_ = 0;
  std::thread serving_;
};

// Counts the paint events of the watched window.
class PaintCounter final : public QObject {
 public:
  std::atomic<int> paints{0};

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Counts the paints of a window during one second, then calls `release` whatever happened, so
// that a window that waits ends its wait; what the window did until then is what counts.
class FirstSecondPaints {
 public:
  FirstSecondPaints(QWidget& window, std::function<void()> release) : window_(window) {
    window_.installEventFilter(&counter_);
    timer_ = std::thread([this, release = std::move(release)] {
      std::this_thread::sleep_for(milliseconds(1000));
      paints_ = counter_.paints.load();
      release();
    });
  }
  ~FirstSecondPaints() { timer_.join(); }
  FirstSecondPaints(const FirstSecondPaints&) = delete;
  FirstSecondPaints& operator=(const FirstSecondPaints&) = delete;

  // Runs the event loop, asking the window to repaint every 50 ms, until the second is over
  // (five seconds at most); the paints counted in it.
  int count() {
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window_, [this] { window_.update(); });
    repaint.start(50);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (paints_.load() >= 0) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return paints_.load();
  }

 private:
  QWidget& window_;
  PaintCounter counter_;
  std::atomic<int> paints_{-1};
  std::thread timer_;
};

// Whether `condition` holds within five seconds of events.
template <typename Condition>
bool eventually(Condition condition) {
  for (int round = 0; round < 250 && !condition(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(milliseconds(20));
  }
  return condition();
}

class SilentHostTest : public testing::DeskTest {
 protected:
  void publish_cdrom_letter() {
    ASSERT_TRUE(grelm::platform::publish_virtual_drive(
        *grelm::platform::DriveLetter::from_char('E'), folder() / "drives" / "E"));
  }
  static void expect_waiting_for_the_maximum(const CSettingsDlg& dialog) {
    EXPECT_TRUE(dialog.waiting_label()->isVisible());
    EXPECT_EQ(dialog.waiting_label()->text().toStdString(), kCountingLetters);
    EXPECT_FALSE(dialog.number_field()->isEnabled());
    EXPECT_FALSE(dialog.ok_button()->isEnabled());
    EXPECT_TRUE(dialog.cancel_button()->isEnabled());
  }
};

TEST_F(SilentHostTest, TheWindowPaintsAndTheDrivesWaitWhileTheHostDoesNotAnswer) {
  publish_cdrom_letter();
  const std::string image = make_image("silent.gmd", "Silent");
  SilentHost host;
  CoreVirtualDrives drives;
  DriveCalls calls(DriveCalls::Where::OwnThread);
  CGrelmApp app(AppEnvironment{drives, prompts_, folder() / "category.inf", nullptr,
                               PlayerFactory(), &calls});
  {
    CMainFrame frame(app);
    frame.build_main_menu_and_tray();
    frame.show();
    FirstSecondPaints paints(frame, [&host] { host.release(); });
    frame.commands().insert_item_view("Silent", image);
    frame.list_view()->select_row(0);
    frame.commands().insert('E');
    EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), with_path(kInsertWaiting, "E"));
    EXPECT_GE(paints.count(), 5);
    // Once the host answers, the insert's wait ends.
    EXPECT_TRUE(eventually([&] { return frame.statusBar()->currentMessage() == "Ready"; }));

    // The mirror dialog opens while the host holds its look at the drives, says that it reads
    // them, and can be cancelled.
    host.hold();
    CMirrorDiscDlg dialog(folder().string(), prompts_, calls, &frame);
    dialog.show();
    EXPECT_EQ(dialog.format_edit()->text().toStdString(), kReadingDrive);
    EXPECT_FALSE(dialog.start_button()->isEnabled());
    EXPECT_TRUE(dialog.cancel_button()->isEnabled());
    dialog.cancel_button()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // So does the ripper, in its track list.
    CRipperDlg ripper(folder().string(), prompts_, calls, &frame);
    ripper.show();
    ASSERT_EQ(ripper.track_list()->count(), 1);
    EXPECT_EQ(ripper.track_list()->item(0)->text().toStdString(), kReadingDrive);
    EXPECT_FALSE(ripper.ok_button()->isEnabled());
    EXPECT_TRUE(ripper.cancel_button()->isEnabled());
    ripper.cancel_button()->click();
    EXPECT_FALSE(ripper.isVisible());
    EXPECT_EQ(ripper.result(), QDialog::Rejected);
    host.release();
  }
}

TEST_F(SilentHostTest, TheWindowPaintsWhileSettingsWaitsOnTheDrivesAndCancelClosesIt) {
  publish_cdrom_letter();
  SilentHost host;
  CoreVirtualDrives drives;
  DriveCalls calls(DriveCalls::Where::OwnThread);
  CGrelmApp app(AppEnvironment{drives, prompts_, folder() / "category.inf", nullptr,
                               PlayerFactory(), &calls});
  std::string default_folder = folder().string();
  CMainFrame frame(app);
  frame.show();
  {
    FirstSecondPaints paints(frame, [&host] { host.release(); });
    CSettingsDlg dialog(1, default_folder, drives, calls, prompts_, &frame);
    dialog.show();
    expect_waiting_for_the_maximum(dialog);
    EXPECT_GE(paints.count(), 5);
    // Once the host answers, the number can be chosen.
    EXPECT_TRUE(eventually([&] { return !dialog.waiting_label()->isVisible(); }));
    EXPECT_TRUE(dialog.number_field()->isEnabled());
    dialog.press_up();
    EXPECT_EQ(dialog.number_field()->text(), "2");
  }

  {
    // OK with a new number closes the dialog while the drives are told the number.
    CSettingsDlg dialog(1, default_folder, drives, calls, prompts_, &frame);
    dialog.show();
    ASSERT_TRUE(eventually([&] { return !dialog.waiting_label()->isVisible(); }));
    host.hold();
    FirstSecondPaints paints(frame, [&host] { host.release(); });
    dialog.press_up();
    prompts_.message_answers = {false};
    dialog.ok_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_GE(paints.count(), 5);
  }

  host.hold();
  CSettingsDlg dialog(1, default_folder, drives, calls, prompts_, &frame);
  dialog.show();
  expect_waiting_for_the_maximum(dialog);
  dialog.cancel_button()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(default_folder, folder().string());
  host.release();
}

// A restart of the host that holds until released.
class HeldRestart {
 public:
  void operator()() {
    std::unique_lock lock(mutex_);
    ++restarts_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  // Whether a restart began within ten seconds.
  bool began() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return restarts_ > 0; });
  }
  int restarts() {
    const std::lock_guard lock(mutex_);
    return restarts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int restarts_ = 0;
  bool released_ = false;
};

TEST_F(SilentHostTest, TheWindowPaintsWhileTheHostRestartsAfterSettings) {
  drives_.letters = {'E'};
  DriveCalls calls(DriveCalls::Where::OwnThread);
  auto restart = std::make_shared<HeldRestart>();
  CGrelmApp app(AppEnvironment{drives_, prompts_, folder() / "category.inf",
                               [restart] { (*restart)(); }, PlayerFactory(), &calls});
  app.drive_count = 1;
  CMainFrame frame(app);
  frame.show();
  // Settings answers its maximum through the drive calls, then gets a new number and OK.
  QTimer::singleShot(0, &frame, [this] {
    auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (!eventually([dialog] { return !dialog->waiting_label()->isVisible(); })) {
      ADD_FAILURE() << "Settings still waits for the maximum";
      dialog->reject();
      return;
    }
    dialog->press_up();
    prompts_.message_answers = {true};
    dialog->ok_button()->click();
  });
  FirstSecondPaints paints(frame, [restart] { restart->release(); });
  frame.run_command(kSettings);
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), kRestartWaiting);
  ASSERT_TRUE(restart->began());
  // The number wanted went to the drives before the restart began.
  EXPECT_EQ(drives_.needed, std::vector<int>{2});
  EXPECT_GE(paints.count(), 5);
  EXPECT_TRUE(eventually([&] { return frame.statusBar()->currentMessage() == "Ready"; }));
  EXPECT_EQ(restart->restarts(), 1);
}

TEST_F(SilentHostTest, StoppingTheDriveCallsDoesNotWaitForACallTheHostHolds) {
  publish_cdrom_letter();
  SilentHost host;
  CoreVirtualDrives drives;
  auto calls = std::make_unique<DriveCalls>(DriveCalls::Where::OwnThread);
  QObject receiver;
  // Shared with the calls, which end on the calls' thread.
  auto returned = std::make_shared<std::atomic<bool>>(false);
  auto behind_ran = std::make_shared<std::atomic<bool>>(false);
  bool answer_ran = false;
  calls->run(&receiver, [&drives, returned, &answer_ran]() -> DriveCalls::Then {
    drives.maximum();
    *returned = true;
    return [&answer_ran] { answer_ran = true; };
  });
  calls->run(&receiver, [behind_ran]() -> DriveCalls::Then {
    *behind_ran = true;
    return {};
  });
  ASSERT_TRUE(host.request_came());

  EXPECT_TRUE(calls->stop()) << "a call is under way";
  EXPECT_FALSE(returned->load()) << "stop waited for the host";
  host.release();
  calls.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(returned->load());
  EXPECT_FALSE(behind_ran->load()) << "a queued call ran after stop";
  EXPECT_FALSE(answer_ran) << "what the stopped call answered ran";
}

}  // namespace
}  // namespace grelmdesk
