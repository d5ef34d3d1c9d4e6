// The desktop program against a running I/O supervisor host: an image named on the command
// line is added, inserted through the Insert command, its files seen in the drive's mount,
// ejected, and the program quit; the library file and the settings then hold what was done.
// Run by desktop_e2e_test.sh, which starts the host; GRELM_E2E_IMAGE names the image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/library_file.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/profile_settings.h"
#include "grelmdesk/shell/splash_window.h"
#include "platform/registry.h"
#include "platform/system_root.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The host mounts the disc asynchronously; give it a moment.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(DesktopEndToEnd, AddInsertEjectQuit) {
  const char* image_variable = std::getenv("GRELM_E2E_IMAGE");
  ASSERT_NE(image_variable, nullptr);
  const std::string image = image_variable;
  const std::filesystem::path root = grelm::platform::system_root();
  const std::filesystem::path library_file = root / "category.inf";

  CoreVirtualDrives drives;
  testing::ScriptedPrompts prompts;
  CGrelmApp app(AppEnvironment{drives, prompts, library_file, nullptr, PlayerFactory()});
  ASSERT_EQ(app.start({QStringLiteral("grelmdesk"), QString::fromStdString(image)}),
            CGrelmApp::Start::Running);
  ASSERT_EQ(app.drive_count, 2);
  QCoreApplication::processEvents();

  // A key closes the splash; the file from the command line is offered and taken.
  prompts.message_answers = {true};
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(app.main_frame(), &press);
  CMainFrame& frame = *app.main_frame();
  ASSERT_EQ(frame.list_view()->row_count(), 1);
  EXPECT_EQ(frame.list_view()->cells(0)[kTitle], "EndToEnd");

  const char letter = drives.virtual_letters().front();
  const std::filesystem::path mount = root / "drives" / std::string(1, letter);
  frame.list_view()->select_row(0);
  frame.update_command_ui();
  QAction* insert = frame.actions().action(insert_command(letter));
  ASSERT_TRUE(insert->isEnabled());
  insert->trigger();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(mount / "readme.txt"); }));
  EXPECT_EQ(file_text(mount / "readme.txt"), "Files of the end-to-end disc\n");

  frame.update_command_ui();
  QAction* eject = frame.actions().action(eject_command(letter));
  ASSERT_TRUE(eject->isEnabled());
  eject->trigger();
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(mount / "readme.txt"); }));
  frame.update_command_ui();
  EXPECT_FALSE(eject->isEnabled());

  frame.actions().action(kSmallIcons)->trigger();
  frame.actions().action(kExit)->trigger();

  CImageLibrary saved;
  ASSERT_EQ(load_library_file(library_file, saved), LibraryLoad::Loaded);
  EXPECT_EQ(saved.image_path("Default category", 0), image);
  EXPECT_EQ(saved.image_title("Default category", 0), "EndToEnd");
  const auto key =
      grelm::platform::RegistryKey::open(grelm::platform::Hive::CurrentUser, kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->query_dword("LastStyle"), 1u);
  EXPECT_EQ(key->query_dword("PlayerX"), 480u);
  EXPECT_TRUE(prompts.messages.size() == 1u);
}

}  // namespace
}  // namespace grelmdesk
