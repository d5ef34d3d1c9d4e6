// Start-up, its three messages, the menus by drive letter, the splash and the shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>

#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/left_view.h"
#include "grelmdesk/library/library_file.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/profile_settings.h"
#include "grelmdesk/shell/splash_window.h"
#include "platform/registry.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

class ShellTest : public testing::DeskTest {
 protected:
  ShellTest() { drives_.letters = {'E', 'G'}; }

  // The factory counts only in the call that builds the app; later calls ignore the argument. A
  // test with a player therefore calls app(factory) before start(), which calls app() without one.
  CGrelmApp& app(PlayerFactory player = PlayerFactory()) {
    if (!app_) {
      app_ = std::make_unique<CGrelmApp>(AppEnvironment{
          drives_, prompts_, folder() / "category.inf", [this] { ++restarts_; }, player});
    }
    return *app_;
  }

  CGrelmApp::Start start(const QStringList& arguments = {QStringLiteral("grelmdesk")}) {
    const CGrelmApp::Start result = app().start(arguments);
    // Delivers what start() left in the event queue, so that tests see the settled state.
    QCoreApplication::processEvents();
    return result;
  }

  // The texts as the menu shows them, without the mnemonic marks.
  static QStringList texts_of(QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
      texts << QString(action->text()).remove(QLatin1Char('&'));
    }
    return texts;
  }

  // The start showed exactly this one message.
  void expect_only_message(const std::string& text, MessageKind kind) const {
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, text);
    EXPECT_EQ(prompts_.messages[0].kind, kind);
  }

  // As a member of the derived fixture it is destroyed before the base's drives_ and prompts_,
  // which the app was given.
  std::unique_ptr<CGrelmApp> app_;
  int restarts_ = 0;
};

// A player window that only is a window, to see where the shell puts it.
class WindowOnlyPlayer final : public PlayerWindow {
 public:
  // Qt::Tool makes it a window of its own although it has a parent. A QWidget deletes its
  // children, and window_ is a member rather than a heap object, so this player has to be
  // destroyed before its owner.
  explicit WindowOnlyPlayer(QWidget* owner) : window_(owner, Qt::Tool) {}
  QWidget* window() override { return &window_; }
  void open_image(const std::string&) override {}
  void refresh_controls() override {}

 private:
  QWidget window_;
};

// Records the key presses that reach it.
class KeyWitness final : public QWidget {
 public:
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++presses; }
};

TEST_F(ShellTest, NoVirtualDriveEndsWithTheDamagedMessageAfterLoadingTheLibrary) {
  drives_.letters.clear();
  CImageLibrary stored;
  stored.add_category("Games");
  ASSERT_TRUE(save_library_file(folder() / "category.inf", stored));
  EXPECT_EQ(start(), CGrelmApp::Start::Damaged);
  expect_only_message("Grelm CD 2002 is damaged, please install again.", MessageKind::Error);
  EXPECT_EQ(app().library.category_count(), 2);
  EXPECT_EQ(app().main_frame(), nullptr);
}

// A host that cannot be started is named as the cause, with the command that starts it; the
// damaged message stays for a driver that is missing or a host without drives.
TEST_F(ShellTest, AHostThatCannotStartIsNamedWithTheCommandThatStartsIt) {
  drives_.letters.clear();
  drives_.host = {grelm::platform::HostStart::Failed, "grelm-ios: fuse: device not found"};
  EXPECT_EQ(start(), CGrelmApp::Start::HostNotRunning);
  EXPECT_EQ(drives_.host_starts, 1);
  expect_only_message(
      "The virtual drives of Grelm CD 2002 are not available: their host grelm-ios is not "
      "running (grelm-ios: fuse: device not found).\n\nStart it with \"grelm-ios &\", then "
      "open Grelm CD 2002 again.",
      MessageKind::Error);
  EXPECT_EQ(app().main_frame(), nullptr);
}

// A system root without the driver gets it, as a setup program would have put it there, and the
// user is told; the host then starts and the program runs.
TEST_F(ShellTest, AMissingDriverIsInstalledWithAMessageAndTheProgramRuns) {
  drives_.installed = false;
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  EXPECT_EQ(drives_.installs, 1);
  EXPECT_EQ(drives_.host_starts, 1);
  EXPECT_EQ(app().drive_count, 2);
  expect_only_message("Grelm CD 2002 has installed its virtual drive driver in your system root " +
                          (folder() / "root").string() + ".",
                      MessageKind::Plain);
  EXPECT_NE(app().main_frame(), nullptr);
}

// A driver that cannot be installed leaves no drive: the damaged message, with why.
TEST_F(ShellTest, ADriverThatCannotBeInstalledEndsWithTheDamagedMessageAndItsCause) {
  drives_.installed = false;
  drives_.install_failures = {"cannot copy /opt/g/GRELM98.PDR to /r/GRELM98.PDR: No such file",
                              "cannot copy /opt/g/GRELM98.INF to /r/GRELM98.INF: No such file"};
  EXPECT_EQ(start(), CGrelmApp::Start::Damaged);
  EXPECT_EQ(drives_.installs, 1);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text,
            "Grelm CD 2002 is damaged, please install again.\n\nThe virtual drive driver could not "
            "be installed: cannot copy /opt/g/GRELM98.PDR to /r/GRELM98.PDR: No such file; cannot "
            "copy /opt/g/GRELM98.INF to /r/GRELM98.INF: No such file");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(app().main_frame(), nullptr);
}

// The host stops while the program runs and cannot be started again: the user is told why, once.
TEST_F(ShellTest, AHostThatStopsAndCannotStartAgainIsToldOnce) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  CMainFrame& frame = *app().main_frame();
  drives_.letters.clear();
  drives_.host = {grelm::platform::HostStart::Failed, "grelm-ios: fuse: device not found"};
  frame.update_command_ui();
  EXPECT_EQ(drives_.host_starts, 2);
  expect_only_message(
      "The host of the virtual drives, grelm-ios, stopped and could not be started again "
      "(grelm-ios: fuse: device not found).",
      MessageKind::Error);
  frame.update_command_ui();
  EXPECT_EQ(drives_.host_starts, 2);
  EXPECT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(frame.insert_submenu()->actions().isEmpty());
}

TEST_F(ShellTest, TheHostIsStartedOnNeedBeforeTheDrivesAreCounted) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  EXPECT_EQ(drives_.host_starts, 1);
  EXPECT_EQ(drives_.installs, 0);
  EXPECT_TRUE(prompts_.messages.empty());
}

// A file that cannot be opened gives an empty vector, so a missing copy shows up as unequal bytes.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One flipped byte in a category's image count: what can be read is loaded, the damaged file is
// kept as category.inf.bad (an earlier copy stays), the user is told once, and the exit saves what
// was loaded.
TEST_F(ShellTest, ADamagedLibraryFileIsKeptAsBadAndReportedOnce) {
  CImageLibrary stored;
  for (const char* name : {"Games", "Music", "Work"}) {
    stored.add_category(name);
    stored.add_image(name, std::string(name) + " 1", std::string("/images/") + name + ".gmd");
  }
  std::vector<std::uint8_t> damaged = encode_library(stored);
  // The image count of "Music": after the empty default record with the further count (25
  // bytes), "Games" with its image, and "Music"'s name.
  const std::size_t music_count = 25 + (6 + 4 + 8 + 18) + 6;
  ASSERT_EQ(damaged[music_count], 1);
  damaged[music_count] = 3;
  const std::filesystem::path file = folder() / "category.inf";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(damaged.data()),
             static_cast<std::streamsize>(damaged.size()));
  std::ofstream(folder() / "category.inf.bad") << "an earlier copy";

  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  expect_only_message(
      "The image library file " + file.string() +
          " is damaged. The categories and images that could be read were loaded. The "
          "damaged file is kept as " +
          file.string() + ".bad.2.",
      MessageKind::Error);
  EXPECT_EQ(bytes_of(folder() / "category.inf.bad.2"), damaged);
  EXPECT_EQ(bytes_of(folder() / "category.inf.bad"),
            std::vector<std::uint8_t>(
                {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'c', 'o', 'p', 'y'}));
  EXPECT_EQ(app().library.image_count("Games"), 1);
  app().shutdown();
  CImageLibrary saved;
  EXPECT_EQ(load_library_file(file, saved), LibraryLoad::Loaded);
  EXPECT_EQ(saved.image_count("Games"), 1);
}

// When no copy can be made (every name for it taken), the damaged file is not written over.
TEST_F(ShellTest, ADamagedLibraryFileThatCannotBeCopiedIsNotSavedOver) {
  const std::filesystem::path file = folder() / "category.inf";
  // A length byte of 16, as for "Default category", followed by just three characters: the file
  // ends in the middle of its first name.
  const std::vector<std::uint8_t> damaged = {16, 'D', 'e', 'f'};
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(damaged.data()),
             static_cast<std::streamsize>(damaged.size()));
  std::ofstream(folder() / "category.inf.bad") << "taken";
  // Together with the plain .bad this takes 100 names, .bad and .bad.2 to .bad.100, which is every
  // name the program tries.
  for (int n = 2; n <= 100; ++n) {
    std::ofstream(folder() / ("category.inf.bad." + std::to_string(n))) << "taken";
  }
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_NE(prompts_.messages[0].text.find("No copy of it could be made, so it will not be "
                                           "written over: every name for a copy is taken"),
            std::string::npos)
      << prompts_.messages[0].text;
  // Changes the library, so that a save at exit would certainly write different bytes.
  app().library.add_category("New");
  app().shutdown();
  EXPECT_EQ(bytes_of(file), damaged);
}

TEST_F(ShellTest, SecondInstanceSaysSoAndDoesNothingElse) {
  const grelm::platform::NamedEvent first =
      grelm::platform::NamedEvent::create(kSingleInstanceEvent);
  ASSERT_EQ(first.outcome(), grelm::platform::NamedEvent::Outcome::Created);
  EXPECT_EQ(start(), CGrelmApp::Start::AlreadyRunning);
  expect_only_message("Another instance of Grelm CD 2002 is already running!", MessageKind::Plain);
  EXPECT_EQ(drives_.type_queries, 0);
}

// A second start with a file hands the file to the running instance, which offers to add it;
// without a file the second start says the program runs already.
TEST_F(ShellTest, SecondInstanceHandsItsFileToTheRunningOne) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  // Closes the splash, because a file is offered only once the splash is gone.
  QApplication::sendEvent(app().main_frame(), &press);
  ASSERT_FALSE(app().splash()->is_up());

  // The second instance gets its own drives and prompts, so a message can be traced to the
  // instance that showed it.
  testing::FakeDrives second_drives;
  testing::ScriptedPrompts second_prompts;
  CGrelmApp second(AppEnvironment{second_drives, second_prompts, folder() / "second.inf", nullptr,
                                  PlayerFactory()});
  const std::string image = (folder() / "disc.gmd").string();
  // The answer is queued before the question can come up. Declining also means that disc.gmd,
  // which this test never creates, need not be a real image.
  prompts_.message_answers.push_back(false);
  EXPECT_EQ(second.start({QStringLiteral("grelmdesk"), QString::fromStdString(image)}),
            CGrelmApp::Start::HandedOver);
  EXPECT_TRUE(second_prompts.messages.empty());
  // Both instances live in this process, so the first one receives the file only while events are
  // processed here. The loop ends with the first message, or after 100 passes of at most 20 ms
  // each, about 2 seconds, so a lost file fails the test rather than hanging it.
  for (int i = 0; i < 100 && prompts_.messages.empty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Add image file " + image + " to current category?");

  CGrelmApp third(AppEnvironment{second_drives, second_prompts, folder() / "third.inf", nullptr,
                                 PlayerFactory()});
  // The third start shares second_prompts, which is still empty, so its message is the first one
  // there.
  EXPECT_EQ(third.start({QStringLiteral("grelmdesk")}), CGrelmApp::Start::AlreadyRunning);
  ASSERT_EQ(second_prompts.messages.size(), 1u);
  EXPECT_EQ(second_prompts.messages[0].text,
            "Another instance of Grelm CD 2002 is already running!");
}

// A second start without a file still says the program runs, and the running window comes up:
// out of its minimized state and active, in front of the window the user was in.
TEST_F(ShellTest, SecondStartWithoutAFileBringsTheRunningWindowUp) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  app().splash()->close_splash();
  QCoreApplication::processEvents();
  CMainFrame& frame = *app().main_frame();
  QWidget other;
  other.show();
  other.activateWindow();
  frame.showMinimized();
  for (int i = 0; i < 100 && QApplication::activeWindow() != &other; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(QApplication::activeWindow(), &other);
  ASSERT_TRUE(frame.isMinimized());

  testing::FakeDrives second_drives;
  testing::ScriptedPrompts second_prompts;
  CGrelmApp second(AppEnvironment{second_drives, second_prompts, folder() / "second.inf", nullptr,
                                  PlayerFactory()});
  EXPECT_EQ(second.start({QStringLiteral("grelmdesk")}), CGrelmApp::Start::AlreadyRunning);
  ASSERT_EQ(second_prompts.messages.size(), 1u);
  EXPECT_EQ(second_prompts.messages[0].text,
            "Another instance of Grelm CD 2002 is already running!");
  for (int i = 0; i < 100 && QApplication::activeWindow() != &frame; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(QApplication::activeWindow(), &frame);
  EXPECT_FALSE(frame.isMinimized());
  EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(ShellTest, StartsHiddenBehindTheSplashWithDefaults) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(app().drive_count, 2);
  EXPECT_TRUE(app().splash()->is_up());
  EXPECT_FALSE(app().main_frame()->isVisible());
  EXPECT_EQ(app().main_frame()->windowTitle(), "Grelm CD 2002");
  // First start: no column narrower than its stored default, and each shows its longest typical
  // text whole in the desktop's font.
  const std::array<int, 8> defaults{138, 56, 56, 50, 62, 62, 62, 218};
  // In column order, parallel to defaults and to column_widths(): entry i is the sample text for
  // column i.
  const char* longest[] = {
      "Holiday photos 2002", "0.50 MB",  "Grelm CD 2002", "Video",
      "2026-12-18",          "Compress", "Password",      "/home/user/Images/Holiday photos.gmd"};
  const QFontMetrics cells(QApplication::font("QTreeView"));
  const std::array<int, 8> widths = app().main_frame()->list_view()->column_widths();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    EXPECT_GE(widths[i], defaults[i]) << i;
    // Strictly greater, since a column exactly as wide as its text would leave no room for the
    // cell's margins.
    EXPECT_GT(widths[i], cells.horizontalAdvance(QString::fromLatin1(longest[i]))) << i;
  }
  // Its size when not maximized (or when a window manager refuses to maximize it) fits the
  // screen and shows every column where the screen allows.
  const QSize normal = app().main_frame()->size();
  // The available geometry leaves out panels and task bars, so the window must fit into what is
  // really free.
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  const int columns = std::accumulate(widths.begin(), widths.end(), 0);
  EXPECT_LE(normal.width(), screen.width());
  EXPECT_LE(normal.height(), screen.height());
  // The smaller of the two bounds applies. The columns add up to at least 704, the sum of the
  // defaults; a screen 640 wide lowers the bound to 640 * 9 / 10 = 576, and a wide screen asks for
  // all the columns.
  EXPECT_GE(normal.width(), std::min(columns, screen.width() * 9 / 10));
  EXPECT_GE(normal.height(), std::min(400, screen.height() * 9 / 10));
  // The pane sizes below are read once the window has been shown and laid out.
  app().splash()->close_splash();
  QCoreApplication::processEvents();
  const auto* splitter = qobject_cast<QSplitter*>(app().main_frame()->centralWidget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_GT(
      splitter->sizes().front(),
      app().main_frame()->left_view()->fontMetrics().horizontalAdvance("Default category") + 16);
  EXPECT_EQ(app().main_frame()->list_view()->list_style(), kDetailsStyle);
  EXPECT_TRUE(app().link_font.underline());
}

TEST_F(ShellTest, PlayerShowsAtItsStoredPlaceAfterTheSplashUnlessItWasHidden) {
  struct Case {
    std::optional<std::uint32_t> view_player;
    bool shown;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{0u, false}, Case{1u, true}}) {
    app_.reset();
    const auto key =
        grelm::platform::RegistryKey::create(grelm::platform::Hive::CurrentUser, kSettingsKey);
    ASSERT_TRUE(key);
    if (c.view_player) {
      key->set_dword("ViewPlayer", *c.view_player);
    } else {
      key->delete_value("ViewPlayer");
    }
    key->set_dword("PlayerX", 480);
    key->set_dword("PlayerY", 280);
    QWidget* player = nullptr;
    app([&player](QWidget* owner) {
      auto window = std::make_unique<WindowOnlyPlayer>(owner);
      player = window->window();
      return window;
    });
    ASSERT_EQ(start(), CGrelmApp::Start::Running);
    ASSERT_NE(player, nullptr);
    // The command-update pass runs while the splash is up; it must not forget the setting.
    app().main_frame()->update_command_ui();
    EXPECT_FALSE(player->isVisible());
    app().splash()->close_splash();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->isVisible(), c.shown);
    EXPECT_EQ(player->pos(), QPoint(480, 280));
    EXPECT_EQ(app().settings.player_visible, c.shown);
    app().main_frame()->close();
  }
}

// The screen rectangle a widget covers.
QRect global_rect(const QWidget* widget) {
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Without a stored place the player stands beside the image list, over the category tree, and
// keeps the list free; a place stored over the tree widens the tree in the same way.
TEST_F(ShellTest, PlayersFirstPlaceLeavesTheImageListFree) {
  for (const std::optional<QPoint> stored :
       {std::optional<QPoint>(), std::optional(QPoint(0, 0))}) {
    app_.reset();
    const auto key =
        grelm::platform::RegistryKey::create(grelm::platform::Hive::CurrentUser, kSettingsKey);
    ASSERT_TRUE(key);
    if (stored) {
      key->set_dword("PlayerX", static_cast<std::uint32_t>(stored->x()));
      key->set_dword("PlayerY", static_cast<std::uint32_t>(stored->y()));
    } else {
      key->delete_value("PlayerX");
      key->delete_value("PlayerY");
    }
    QWidget* player = nullptr;
    app([&player](QWidget* owner) {
      auto window = std::make_unique<WindowOnlyPlayer>(owner);
      window->window()->resize(340, 300);
      player = window->window();
      return window;
    });
    ASSERT_EQ(start(), CGrelmApp::Start::Running);
    app().splash()->close_splash();
    QCoreApplication::processEvents();
    ASSERT_TRUE(player->isVisible());
    const QRect list = global_rect(app().main_frame()->list_view());
    const QRect player_rect = player->frameGeometry();
    EXPECT_FALSE(player_rect.intersects(list))
        << "player " << player_rect.x() << "," << player_rect.y() << " " << player_rect.width()
        << "x" << player_rect.height() << "; list " << list.x() << "," << list.y() << " "
        << list.width() << "x" << list.height();
    EXPECT_TRUE(player_rect.intersects(global_rect(app().main_frame()->left_view())));
    if (stored) {
      EXPECT_EQ(player->pos(), *stored);
    }
    app().main_frame()->close();
  }
}

// Puts a font in place for a scope.
class ScopedApplicationFont {
 public:
  explicit ScopedApplicationFont(double scale) {
    QFont font = old_;
    font.setPointSizeF(old_.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ScopedApplicationFont(const ScopedApplicationFont&) = delete;
  ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;
  ~ScopedApplicationFont() { QApplication::setFont(old_); }

 private:
  QFont old_ = QApplication::font();
};

// Each column is as wide as Qt's header says its heading needs, and leaves its heading's whole
// text between the header's margins.
void expect_headings_fit(const CGrelmdeskView& list) {
  const QTreeView* view = list.details_view();
  const QHeaderView* header = view->header();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  QFont bold = header->font();
  bold.setBold(true);
  for (int column = 0; column < kImageColumnCount; ++column) {
    const QString heading = view->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_GE(view->columnWidth(column), header->sectionSizeHint(column)) << heading.toStdString();
    EXPECT_GE(view->columnWidth(column) - 2 * margin, QFontMetrics(bold).horizontalAdvance(heading))
        << heading.toStdString();
  }
}

TEST_F(ShellTest, ColumnsFitTheirHeadingsAtLargerFonts) {
  const auto key =
      grelm::platform::RegistryKey::create(grelm::platform::Hive::CurrentUser, kSettingsKey);
  ASSERT_TRUE(key);
  // The widths a first start stored at a smaller font.
  for (const char* name : {"LenTitle", "LenSize", "LenAuthor", "LenFormat", "LenDate", "LenComp",
                           "LenPwd", "LenPath"}) {
    key->set_dword(name, 40);
  }
  const ScopedApplicationFont larger(1.8);
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  const CGrelmdeskView& list = *app().main_frame()->list_view();
  expect_headings_fit(list);
  const int compress = list.column_widths()[5];
  {
    const ScopedApplicationFont larger_still(1.5);
    QCoreApplication::processEvents();
    EXPECT_GT(list.column_widths()[5], compress);
    expect_headings_fit(list);
  }
}

TEST_F(ShellTest, KeyPressClosesTheSplashAndReachesNoWindow) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  // A window unrelated to the splash: the key is sent here, yet it closes the splash, so keys are
  // caught for the whole program and not just for the splash window.
  KeyWitness witness;
  witness.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&witness, &press);
  // The key that closes the splash is used up by it and does not reach the window it was sent to.
  EXPECT_EQ(witness.presses, 0);
  EXPECT_FALSE(app().splash()->is_up());
  EXPECT_TRUE(app().main_frame()->isVisible());
  EXPECT_TRUE(app().main_frame()->windowState() & Qt::WindowMaximized);
  // Once the splash is gone keys reach windows again.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  QApplication::sendEvent(&witness, &again);
  EXPECT_EQ(witness.presses, 1);
}

TEST_F(ShellTest, MenusListTheVirtualDrivesByLetter) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  CMainFrame& frame = *app().main_frame();
  EXPECT_EQ(texts_of(frame.insert_submenu()),
            (QStringList{"Insert to Grelm CD Drive E:", "Insert to Grelm CD Drive G:"}));
  EXPECT_EQ(texts_of(frame.eject_submenu()),
            (QStringList{"Eject from Grelm CD Drive E:", "Eject from Grelm CD Drive G:"}));
  QMenu* toolbar_menu = frame.toolbar_button(kInsertButton)->menu();
  ASSERT_NE(toolbar_menu, nullptr);
  drives_.letters = {'D', 'F'};  // letter menus are built afresh each time they open
  frame.fill_letter_menu(toolbar_menu, false);
  EXPECT_EQ(texts_of(toolbar_menu),
            (QStringList{"Eject from Grelm CD Drive D:", "Eject form Grelm CD Drive F:"}));
  // The other letter menus follow the drives' new letters too.
  EXPECT_EQ(texts_of(frame.insert_submenu()),
            (QStringList{"Insert to Grelm CD Drive D:", "Insert to Grelm CD Drive F:"}));
}

// Each item's mnemonic as Qt reads it from the text; a failure names what has none or clashes.
void expect_own_mnemonics(const QList<QAction*>& actions, const QString& where, int depth = 0) {
  ASSERT_LT(depth, 4) << where.toStdString();
  std::map<QKeySequence, QString> taken;
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    EXPECT_FALSE(mnemonic.isEmpty()) << where.toStdString() << ": " << action->text().toStdString();
    const auto [clash, fresh] = taken.emplace(mnemonic, action->text());
    EXPECT_TRUE(fresh || mnemonic.isEmpty())
        << where.toStdString() << ": " << action->text().toStdString() << " and "
        << clash->second.toStdString();
    if (action->menu() != nullptr) {
      expect_own_mnemonics(action->menu()->actions(), where + " > " + action->text(), depth + 1);
    }
  }
}

TEST_F(ShellTest, EveryMenuAndItemHasAMnemonicOfItsOwn) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  CMainFrame& frame = *app().main_frame();
  const QList<QAction*> menus = frame.menuBar()->actions();
  ASSERT_EQ(menus.size(), 6);
  EXPECT_EQ(QKeySequence::mnemonic(menus[0]->text()), QKeySequence(Qt::ALT | Qt::Key_C));
  EXPECT_NE(QKeySequence::mnemonic(menus[2]->text()), QKeySequence(Qt::ALT | Qt::Key_C));
  EXPECT_EQ(texts_of(frame.insert_submenu()).size(), 2);
  expect_own_mnemonics(menus, QStringLiteral("menu bar"));
  int popup_letter_menus = 0;
  for (QAction* item : frame.image_popup()->actions()) {
    if (item->menu() != nullptr) {
      frame.fill_letter_menu(item->menu(), popup_letter_menus++ == 0);
    }
  }
  EXPECT_EQ(popup_letter_menus, 2);
  for (QMenu* popup : {frame.category_popup(), frame.image_popup()}) {
    expect_own_mnemonics(popup->actions(), QStringLiteral("popup"));
  }
  QMenu* toolbar_menu = frame.toolbar_button(kEjectButton)->menu();
  ASSERT_NE(toolbar_menu, nullptr);
  frame.fill_letter_menu(toolbar_menu, false);
  ASSERT_EQ(toolbar_menu->actions().size(), 2);
  expect_own_mnemonics(toolbar_menu->actions(), QStringLiteral("toolbar eject"));
}

TEST_F(ShellTest, LetterItemsFollowTheEnablingRules) {
  // E is empty and G holds a disc, which gives both outcomes for the eject items.
  drives_.filled_letters = {'G'};
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  CMainFrame& frame = *app().main_frame();
  // Enabled and checked states are worked out by this pass, so it runs before they are read.
  frame.update_command_ui();
  // No image has been added to the library, so there is nothing to insert, although drive E is
  // free.
  EXPECT_FALSE(frame.actions().action(insert_command('E'))->isEnabled());
  EXPECT_FALSE(frame.actions().action(eject_command('E'))->isEnabled());
  EXPECT_TRUE(frame.actions().action(eject_command('G'))->isEnabled());
  EXPECT_FALSE(frame.actions().action(kDeleteCategory)->isEnabled());  // the default category
  EXPECT_TRUE(frame.actions().action(kMirrorDisc)->isEnabled());
  EXPECT_TRUE(frame.actions().action(kRipper)->isEnabled());
  // The fixture gave no player factory, so there is no player to show.
  EXPECT_FALSE(frame.actions().action(kMusicPlayer)->isEnabled());
  EXPECT_TRUE(frame.actions().action(kDetails)->isChecked());
}

TEST_F(ShellTest, ToolbarButtonsShareOneSizeAndShowTheirTexts) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  CMainFrame& frame = *app().main_frame();
  // One button serves as the measure for all the others; the id in the failure text tells which
  // one differs.
  const QSize size = frame.toolbar_button(kMirrorDisc)->size();
  for (const int id : {kMirrorFolder, kRipper, kInsertButton, kEjectButton, kSettings, kLargeIcons,
                       kSmallIcons, kDetails, kAbout}) {
    EXPECT_EQ(frame.toolbar_button(id)->size(), size) << id;
  }
  EXPECT_GE(size.width(), 48);
  EXPECT_EQ(frame.toolbar_button(kAbout)->text(), "About...");
  EXPECT_EQ(frame.toolbar_button(kMirrorDisc)->text(), "CD");
  EXPECT_EQ(frame.toolbar_button(kMirrorDisc)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(ShellTest, PendingFileIsOfferedAfterTheSplash) {
  const std::string image = make_image("pending.gmd", "Pending");
  ASSERT_EQ(start({QStringLiteral("grelmdesk"), QString::fromStdString(image)}),
            CGrelmApp::Start::Running);
  EXPECT_TRUE(prompts_.messages.empty());
  prompts_.message_answers = {true};
  app().splash()->close_splash();
  expect_only_message("Add image file " + image + " to current category?", MessageKind::OkCancel);
  EXPECT_EQ(app().library.image_count("Default category"), 1);
  EXPECT_EQ(app().library.image_title("Default category", 0), "Pending");
  EXPECT_EQ(app().main_frame()->list_view()->row_count(), 1);
}

TEST_F(ShellTest, ClosingWritesTheLibraryAndTheSettings) {
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  app().splash()->close_splash();
  CMainFrame& frame = *app().main_frame();
  // Changes the library directly rather than through a command, so the exit has to save the app's
  // library as it stands.
  app().library.add_category("Games");
  frame.run_command(kSmallIcons);
  // Read before the window closes, to compare with the stored LenTitle afterwards.
  const int title_width = frame.list_view()->column_widths()[0];
  frame.close();
  std::ifstream in(folder() / "category.inf", std::ios::binary);
  const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  CImageLibrary expected;
  expected.add_category("Games");
  // Comparing with a fresh encoding covers the whole file, including the default category that a
  // new library brings along.
  EXPECT_EQ(saved, encode_library(expected));
  const auto key =
      grelm::platform::RegistryKey::open(grelm::platform::Hive::CurrentUser, kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->query_dword("LastStyle"), 1u);
  EXPECT_EQ(key->query_dword("LenTitle"), static_cast<std::uint32_t>(title_width));
  // The event is let go: the next start is a first instance again.
  EXPECT_EQ(grelm::platform::NamedEvent::create(kSingleInstanceEvent).outcome(),
            grelm::platform::NamedEvent::Outcome::Created);
}

// A stored width of 0 is taken as 3, and the column is shown as wide as its heading needs.
TEST_F(ShellTest, StoredStyleAndWidthsComeBack) {
  const auto key =
      grelm::platform::RegistryKey::create(grelm::platform::Hive::CurrentUser, kSettingsKey);
  key->set_dword("LastStyle", 7);
  key->set_dword("LenSize", 0);
  key->set_dword("LenPath", 300);
  ASSERT_EQ(start(), CGrelmApp::Start::Running);
  const CGrelmdeskView& list = *app().main_frame()->list_view();
  EXPECT_EQ(list.list_style(), kDetailsStyle);
  EXPECT_EQ(app().settings.column_widths[1], 3);
  EXPECT_EQ(list.column_widths()[1], list.details_view()->header()->sectionSizeHint(1));
  EXPECT_EQ(list.column_widths()[7], 300);
}

}  // namespace
}  // namespace grelmdesk
