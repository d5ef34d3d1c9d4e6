// What the program hands to the shell: the help page beside the program, the maker's address
// from the link and the About box, and nothing that is not an address.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "grelmdesk/controls/hyperlink.h"
#include "grelmdesk/dialogs/about_dialog.h"
#include "grelmdesk/shell/help_page.h"
#include "grelmdesk/shell/maker_address.h"
#include "grelmdesk/shell/program_path.h"
#include "platform/program_folder.h"
#include "platform/shell.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

// Checks what the program passes to the shell for the help page, the link and a mail address, and
// how the link and the About box look and behave. The fixture points GRELM_SHELL_LOG at a file in
// its own folder, and launches() reads that file back as lines of program, tab and argument.
// log_path_ must stay declared before log_, whose initializer uses it. Comparing the whole text
// also shows that nothing else was launched.
class ShellLaunchTest : public testing::DeskTest {
 protected:
  std::string launches() const {
    std::ifstream in(log_path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path log_path_ = folder() / "launches.log";
  grelm::platform::testing::ScopedEnv log_{"GRELM_SHELL_LOG", log_path_.string()};
};

TEST_F(ShellLaunchTest, HelpOpensThePageBesideTheProgram) {
  open_help_page();
  EXPECT_EQ(launches(),
            "xdg-open\t" + (grelm::platform::program_folder() / "grelmcd.html").string() + "\n");
  // Absolute and empty paths come back as given and are not joined to the program's folder.
  EXPECT_EQ(program_relative("/abs/file"), "/abs/file");
  EXPECT_EQ(program_relative(""), "");
}

TEST_F(ShellLaunchTest, LinkIsBlueUntilFollowedThenPurple) {
  CHyperLink link(QString::fromLatin1(kMakerAddress), QApplication::font());
  EXPECT_EQ(link.text_colour(), QColor(0, 0, 255));
  // Press and release both land inside the link. The release names no held button, since Qt
  // reports the buttons as they are after the change.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&link, &press);
  QApplication::sendEvent(&link, &release);
  EXPECT_TRUE(link.followed());
  link.clearFocus();
  EXPECT_EQ(link.text_colour(), QColor(128, 0, 128));
  EXPECT_EQ(launches(), std::string("xdg-open\t") + kMakerAddress + "\n");
}

TEST_F(ShellLaunchTest, LinkIsReachedWithTabFollowedWithEnterAndReadableOnDarkThemes) {
  QWidget window;
  auto* before = new QPushButton(QStringLiteral("Before"), &window);
  auto* link = new CHyperLink(QString::fromLatin1(kMakerAddress), QApplication::font(), &window);
  link->move(0, 40);
  window.show();
  // hasFocus() is true only inside the active window, so the window is activated before the focus
  // is given and moved.
  QApplication::setActiveWindow(&window);
  before->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(before, &tab);
  EXPECT_TRUE(link->hasFocus());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(link, &enter);
  EXPECT_TRUE(link->followed());
  EXPECT_EQ(launches(), std::string("xdg-open\t") + kMakerAddress + "\n");

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(35, 35, 35));
  dark.setColor(QPalette::Link, QColor(0, 0, 255));  // a palette whose link would not show
  dark.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  CHyperLink on_dark(QString::fromLatin1(kMakerAddress), QApplication::font());
  on_dark.setPalette(dark);
  const QColor unvisited = on_dark.text_colour();
  // Pure blue has a lightness of (255 + 0) / 2 = 127, below 140, so this fails if the palette's
  // link colour is used unchanged on the dark window.
  EXPECT_GE(unvisited.lightness(), 140);
  on_dark.follow();
  // The visited colour, with a lightness of (255 + 140) / 2 = 197, is taken from the palette as it
  // is.
  EXPECT_EQ(on_dark.text_colour(), QColor(180, 140, 255));
  EXPECT_NE(on_dark.text_colour(), unvisited);
}

TEST_F(ShellLaunchTest, OnlyWebAndMailAddressesAreOpened) {
  EXPECT_FALSE(grelm::platform::shell_open_address("--help"));
  EXPECT_FALSE(grelm::platform::shell_open_address("file:///etc/passwd"));
  EXPECT_FALSE(grelm::platform::shell_open_address("https://a b"));
  EXPECT_TRUE(grelm::platform::shell_open_address("mailto:support@tessal.example"));
  // A single line in the log: the option, the local file and the address with a space were refused
  // before anything was launched.
  EXPECT_EQ(launches(), "xdg-open\tmailto:support@tessal.example\n");
}

TEST_F(ShellLaunchTest, AboutBoxAnimatesUntilClosed) {
  CAboutDlg about(QApplication::font());
  EXPECT_EQ(about.windowTitle(), "About Grelm CD 2002");
  EXPECT_EQ(about.picture()->size(), QSize(320, 118));
  // (160, 59) is the middle of the 320 by 118 picture.
  EXPECT_EQ(about.picture()->ripple().height_at(160, 59), 50);  // the first drop
  EXPECT_TRUE(about.animating());
  about.accept();
  EXPECT_FALSE(about.animating());
}

}  // namespace
}  // namespace grelmdesk
