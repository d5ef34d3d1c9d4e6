// The main window against a drives' host whose socket takes requests and never answers them:
// the window keeps painting, an insert says that it waits and the mirror dialog can be cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/image_commands.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/jobs/mirror_disc_dlg.h"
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

class SilentHostTest : public testing::DeskTest {};

TEST_F(SilentHostTest, TheWindowPaintsAndTheDrivesWaitWhileTheHostDoesNotAnswer) {
  ASSERT_TRUE(grelm::platform::publish_virtual_drive(*grelm::platform::DriveLetter::from_char('E'),
                                                     folder() / "drives" / "E"));
  const std::string image = make_image("silent.gmd", "Silent");
  SilentHost host;
  CoreVirtualDrives drives;
  DriveCalls calls(DriveCalls::Where::OwnThread);
  CGrelmApp app(AppEnvironment{drives, prompts_, folder() / "category.inf", nullptr,
                               PlayerFactory(), &calls});
  PaintCounter counter;
  // The host is released after one second whatever happened, so that a window that waits on it
  // ends its wait; what the window did until then is what counts.
  std::atomic<int> paints_in_first_second{-1};
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(1000));
    paints_in_first_second = counter.paints.load();
    host.release();
  });

  {
    CMainFrame frame(app);
    frame.installEventFilter(&counter);
    frame.build_main_menu_and_tray();
    frame.show();
    frame.commands().insert_item_view("Silent", image);
    frame.list_view()->select_row(0);
    frame.commands().insert('E');
    EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), with_path(kInsertWaiting, "E"));
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &frame, [&frame] { frame.update(); });
    repaint.start(50);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (paints_in_first_second.load() >= 0) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Once the host answers, the insert's wait ends.
    for (int round = 0; round < 250 && frame.statusBar()->currentMessage() != "Ready"; ++round) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Ready");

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
    host.release();
  }
  releaser.join();
  EXPECT_GE(paints_in_first_second.load(), 5);
}

}  // namespace
}  // namespace grelmdesk
