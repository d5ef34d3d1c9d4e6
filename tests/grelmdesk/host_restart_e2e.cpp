// The desktop program while its drives' host is killed outright: it notices, says so, starts the
// host again, and the drive comes back in the Insert menu with the image it held. Run by
// host_restart_test.sh, which starts the host; GRELM_E2E_IMAGE names the image.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QMenu>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/splash_window.h"
#include "platform/io_supervisor_host.h"
#include "platform/system_root.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

// Runs the event loop until `condition` holds; false after 30 s.
bool eventually(const std::function<bool()>& condition) {
  for (int round = 0; round < 1500; ++round) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

TEST(DesktopHostRestart, AKilledHostIsStartedAgainWithItsDiscs) {
  const char* image = std::getenv("GRELM_E2E_IMAGE");
  ASSERT_NE(image, nullptr);
  const std::filesystem::path root = grelm::platform::system_root();
  CoreVirtualDrives drives;
  DriveCalls calls(DriveCalls::Where::OwnThread);
  testing::ScriptedPrompts prompts;
  {
    CGrelmApp app(
        AppEnvironment{drives, prompts, root / "category.inf", nullptr, PlayerFactory(), &calls});
    ASSERT_EQ(app.start({QStringLiteral("grelmdesk")}), CGrelmApp::Start::Running);
    app.splash()->close_splash();
    CMainFrame& frame = *app.main_frame();
    const char letter = drives.virtual_letters().front();
    const std::filesystem::path disc_file = root / "drives" / std::string(1, letter) / "readme.txt";
    ASSERT_EQ(drives.insert(letter, image), "");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(disc_file); }));
    ASSERT_TRUE(eventually([&] { return frame.insert_submenu()->actions().size() == 1; }));

    const std::optional<pid_t> first_host = grelm::platform::running_io_supervisor();
    ASSERT_TRUE(first_host);
    ASSERT_EQ(::kill(*first_host, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return !prompts.messages.empty(); }));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kHostRestarted);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Plain);
    const std::optional<pid_t> second_host = grelm::platform::running_io_supervisor();
    ASSERT_TRUE(second_host);
    EXPECT_NE(*second_host, *first_host);
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(disc_file); }));
    EXPECT_TRUE(eventually([&] { return frame.insert_submenu()->actions().size() == 1; }));
    EXPECT_TRUE(eventually([&] { return drives.filled(letter); }));
    app.shutdown();
  }
}

}  // namespace
}  // namespace grelmdesk
