// The commands on categories, images and drives, run in a started program with scripted
// answers.
#include "grelmdesk/commands/image_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QStatusBar>
#include <QTreeView>
#include <fstream>
#include <thread>

#include "grelmdesk/commands/command_enabling.h"
#include "grelmdesk/commands/command_ids.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/left_view.h"
#include "grelmdesk/library/library_file.h"
#include "grelmdesk/shell/grelm_app.h"
#include "grelmdesk/shell/main_frame.h"
#include "grelmdesk/shell/splash_window.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk {
namespace {

class ImageCommandsTest : public testing::DeskTest {
 protected:
  void SetUp() override {
    drives_.letters = {'E'};
    app_ = std::make_unique<CGrelmApp>(
        AppEnvironment{drives_, prompts_, folder() / "category.inf", nullptr, PlayerFactory()});
    ASSERT_EQ(app_->start({QStringLiteral("grelmdesk")}), CGrelmApp::Start::Running);
    app_->splash()->close_splash();
    QCoreApplication::processEvents();
  }

  CMainFrame& frame() { return *app_->main_frame(); }
  ImageCommands& commands() { return frame().commands(); }
  CGrelmdeskView& list() { return *frame().list_view(); }
  CLeftView& tree() { return *frame().left_view(); }
  void add(const std::string& path) {
    prompts_.file_answers.push_back(path);
    commands().add_image();
  }

  // What a file of no format is told: the program's refusal, then the formats it takes.
  static std::string refusal_of(const std::string& path) {
    return "Not supprot the format of file " + path + "!\n" + path +
           " is none of the formats accepted: a Grelm CD image (.gmd), an ISO 9660 or UDF image "
           "of 2,048-byte sectors (.iso), a raw image of 2,352-byte sectors, a CUE sheet (.cue) "
           "with its BIN files, a cdrdao TOC file (.toc) with its data files, or a CHD CD image "
           "(.chd)";
  }

  std::unique_ptr<CGrelmApp> app_;
};

// The disc files people keep go into the library and a drive as they are: an ISO image made by
// genisoimage and a CUE sheet over it show as data images titled by their names; a sheet whose
// file is gone is refused with the file's name and never sent to a drive.
TEST_F(ImageCommandsTest, DiscFilesOfOtherFormatsAreAddedAndInserted) {
  std::filesystem::create_directory(folder() / "tree");
  std::ofstream(folder() / "tree" / "readme.txt") << "a data disc\n";
  const std::string iso = (folder() / "Holiday 2026.iso").string();
  ASSERT_EQ(std::system(
                ("genisoimage -quiet -R -J -o '" + iso + "' '" + (folder() / "tree").string() + "'")
                    .c_str()),
            0);
  const std::string sheet = (folder() / "sheet.cue").string();
  std::ofstream(sheet) << "FILE \"Holiday 2026.iso\" BINARY\n  TRACK 01 MODE1/2048\n"
                          "    INDEX 01 00:00:00\n";
  const std::string gone = (folder() / "gone.cue").string();
  std::ofstream(gone) << "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
  add(iso);
  add(sheet);
  add(gone);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text.rfind("Not supprot the format of file " + gone + "!\n", 0),
            0u)
      << prompts_.messages[0].text;
  EXPECT_NE(prompts_.messages[0].text.find("gone.bin"), std::string::npos);
  ASSERT_EQ(list().row_count(), 2);
  EXPECT_EQ(list().cells(0)[kTitle], "Holiday 2026");
  EXPECT_EQ(list().cells(0)[kFormat], "Data");
  EXPECT_EQ(list().cells(0)[kPassword], "No");
  EXPECT_EQ(list().cells(1)[kTitle], "sheet");
  for (const int row : {0, 1}) {
    list().fill(app_->library, "Default category");
    list().select_row(row);
    commands().insert('E');
  }
  EXPECT_EQ(drives_.inserted,
            (std::vector<std::pair<char, std::string>>{{'E', iso}, {'E', sheet}}));
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(ImageCommandsTest, AddImageTakesTheImagesTitle) {
  const std::string image = make_image("disc.gmd", "Holiday");
  add(image);
  EXPECT_TRUE(prompts_.messages.empty());
  ASSERT_EQ(list().row_count(), 1);
  EXPECT_EQ(list().cells(0)[kTitle], "Holiday");
  EXPECT_EQ(list().cells(0)[kFormat], "Data");
  EXPECT_EQ(list().cells(0)[kPassword], "No");
  EXPECT_EQ(list().cells(0)[kMaker], "Tessal");
  EXPECT_EQ(list().cells(0)[kPath], image);
  EXPECT_EQ(app_->library.image_path("Default category", 0), image);
}

TEST_F(ImageCommandsTest, DroppingThreeFilesWithOneBadAddsTwoAndSaysOnce) {
  const std::string first = make_image("first.gmd", "First");
  const std::string bad = (folder() / "bad.gmd").string();
  std::ofstream(bad) << "no image here";
  const std::string third = make_image("third.gmd", "Third");
  commands().add_dropped_files({first, bad, third});
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, refusal_of(bad));
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  ASSERT_EQ(list().row_count(), 2);
  EXPECT_EQ(list().cells(0)[kTitle], "First");
  EXPECT_EQ(list().cells(1)[kTitle], "Third");
}

TEST_F(ImageCommandsTest, NewCategoryRefusesPresentNamesSilently) {
  prompts_.name_answers = {std::string("Games"), std::string("Games"),
                           std::string("Default category"), std::nullopt};
  for (int i = 0; i < 4; ++i) {
    commands().new_category();
  }
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(tree().topLevelItemCount(), 2);
  EXPECT_EQ(tree().current_category_name(), "Games");
  EXPECT_TRUE(command_enabled(kDeleteCategory, frame().command_context()));
}

TEST_F(ImageCommandsTest, EmptyCategoryNameIsKeptButCannotBeDeletedOrRenamed) {
  prompts_.name_answers = {std::string()};
  commands().new_category();
  EXPECT_EQ(app_->library.category_count(), 2);
  EXPECT_EQ(tree().current_category_name(), "");
  const CommandContext context = frame().command_context();
  EXPECT_FALSE(command_enabled(kDeleteCategory, context));
  EXPECT_FALSE(command_enabled(kRenameCategory, context));
}

TEST_F(ImageCommandsTest, RenamingInTheTreeNeedsTheLibrarysConsent) {
  prompts_.name_answers = {std::string("Games"), std::string("Music")};
  commands().new_category();
  commands().new_category();
  QTreeWidgetItem* music = tree().topLevelItem(2);
  music->setText(0, QStringLiteral("Games"));
  EXPECT_EQ(music->text(0), "Music");
  music->setText(0, QStringLiteral("Default category"));
  EXPECT_EQ(music->text(0), "Music");
  music->setText(0, QString());
  EXPECT_EQ(music->text(0), "Music");
  music->setText(0, QStringLiteral("Songs"));
  EXPECT_EQ(music->text(0), "Songs");
  EXPECT_EQ(app_->library.category_name(2), "Songs");
  EXPECT_FALSE(tree().topLevelItem(0)->flags() & Qt::ItemIsEditable);
}

TEST_F(ImageCommandsTest, InsertAsksForThePasswordUntilRight) {
  const std::string image = make_image("locked.gmd", "Locked", "secret");
  add(image);
  list().select_row(0);
  prompts_.password_answers = {std::string("wrong"), std::string("secret")};
  prompts_.message_answers = {true};
  commands().insert('E');
  ASSERT_EQ(drives_.inserted.size(), 1u);
  EXPECT_EQ(drives_.inserted[0], std::make_pair('E', image));
  EXPECT_EQ(prompts_.password_presets, (std::vector<std::string>{"", "wrong"}));
  EXPECT_EQ(prompts_.password_images, (std::vector<std::string>{image, image}));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "The password you entered is incorrect, try again?");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::QuestionOkCancel);
}

TEST_F(ImageCommandsTest, GivingUpThePasswordInsertsNothing) {
  add(make_image("locked.gmd", "Locked", "secret"));
  list().select_row(0);
  prompts_.password_answers = {std::string("wrong")};
  prompts_.message_answers = {false};
  commands().insert('E');
  prompts_.password_answers = {std::nullopt};
  commands().insert('E');
  EXPECT_TRUE(drives_.inserted.empty());
}

TEST_F(ImageCommandsTest, InsertOfUnusableFilesSaysWhyInPlainBoxes) {
  const std::string missing = (folder() / "gone.gmd").string();
  const std::string bad = (folder() / "bad.gmd").string();
  std::ofstream(bad) << "no image here";
  commands().insert_item_view("Gone", missing);
  commands().insert_item_view("Bad", bad);
  ASSERT_EQ(list().row_count(), 2);
  EXPECT_EQ(list().cells(0)[kSize], "Invalid");
  list().select_row(0);
  commands().insert('E');
  list().fill(app_->library, "Default category");
  list().select_row(1);
  commands().insert('E');
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, "File " + missing + " not found!");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Plain);
  EXPECT_EQ(prompts_.messages[1].text, refusal_of(bad));
  EXPECT_EQ(prompts_.messages[1].kind, MessageKind::Plain);
  EXPECT_TRUE(drives_.inserted.empty());
}

TEST_F(ImageCommandsTest, UnprotectedImageGoesStraightIn) {
  const std::string image = make_image("open.gmd", "Open");
  add(image);
  list().select_row(0);
  commands().insert('E');
  commands().eject('E');
  EXPECT_EQ(drives_.inserted, (std::vector<std::pair<char, std::string>>{{'E', image}}));
  EXPECT_EQ(drives_.ejected, std::vector<char>{'E'});
  EXPECT_TRUE(prompts_.password_presets.empty());
}

TEST_F(ImageCommandsTest, AFailedInsertOrEjectIsToldInAnErrorMessage) {
  const std::string image = make_image("open.gmd", "Open");
  add(image);
  list().select_row(0);
  drives_.insert_failure = "the driver refused " + image + "; E: is empty";
  drives_.eject_failure = "nothing was ejected: grelm-ios, which serves E:, stopped answering";
  commands().insert('E');
  commands().eject('E');
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, drives_.insert_failure + ".");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(prompts_.messages[1].text, drives_.eject_failure + ".");
  EXPECT_EQ(prompts_.messages[1].kind, MessageKind::Error);
}

// An image cut short (as a copy that stopped half way) is not sent to the drive: the user is told
// what grelm insert tells.
TEST_F(ImageCommandsTest, AnIncompleteImageIsNotInsertedAndSaysWhy) {
  const std::string image = make_image("cut.gmd", "Cut");
  std::filesystem::resize_file(image, std::filesystem::file_size(image) / 2);
  commands().insert_item_view("Cut", image);
  list().select_row(0);
  commands().insert('E');
  EXPECT_TRUE(drives_.inserted.empty());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text,
            image + " is incomplete: it cannot read its last block, 0; it was not inserted.");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
}

TEST_F(ImageCommandsTest, TheLibrarysDrivesSayWhyAnInsertFailed) {
  // No host serves the drives of this system root.
  const std::string image = make_image("open.gmd", "Open");
  CoreVirtualDrives core;
  EXPECT_EQ(core.insert('Q', image),
            image + " was not inserted: grelm-ios, which serves Q:, stopped answering");
}

TEST_F(ImageCommandsTest, DeleteAfterRenamingTheShownCategoryRemovesItsRecord) {
  const std::string image = make_image("kept.gmd", "Kept");
  prompts_.name_answers = {std::string("Games")};
  commands().new_category();
  QCoreApplication::processEvents();
  add(image);
  ASSERT_EQ(list().row_count(), 1);
  // The user renames the shown category in place; the list is not refilled.
  QTreeWidgetItem* games = tree().currentItem();
  ASSERT_EQ(games->text(0), "Games");
  games->setText(0, QStringLiteral("Play"));
  ASSERT_EQ(app_->library.image_count("Play"), 1);
  list().select_row(0);
  prompts_.message_answers = {true, false};
  commands().delete_image();
  EXPECT_EQ(list().row_count(), 0);
  frame().close();
  CImageLibrary saved;
  ASSERT_EQ(load_library_file(folder() / "category.inf", saved), LibraryLoad::Loaded);
  ASSERT_NE(saved.find_category("Play"), nullptr);
  EXPECT_EQ(saved.image_count("Play"), 0);
  EXPECT_EQ(saved.find_category("Games"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(image));
}

TEST_F(ImageCommandsTest, KeysAndDoubleClickDeleteAndInsertIntoTheFirstEmptyDrive) {
  const std::string image = make_image("keys.gmd", "Keys");
  add(image);
  add(image);
  drives_.letters = {'E', 'F', 'G'};
  drives_.filled_letters = {'E'};
  auto* details = list().findChild<QTreeView*>();
  ASSERT_NE(details, nullptr);
  list().select_row(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(details, &enter);
  ASSERT_EQ(drives_.inserted.size(), 1u);
  EXPECT_EQ(drives_.inserted[0], std::make_pair('F', image));

  drives_.filled_letters = {'E', 'F'};
  emit details->doubleClicked(details->model()->index(0, 0));
  ASSERT_EQ(drives_.inserted.size(), 2u);
  EXPECT_EQ(drives_.inserted[1], std::make_pair('G', image));

  drives_.filled_letters = {'E', 'F', 'G'};
  QApplication::sendEvent(details, &enter);
  EXPECT_EQ(drives_.inserted.size(), 2u);
  EXPECT_EQ(frame().statusBar()->currentMessage(),
            "Every Grelm CD drive holds an image: eject one first.");

  // Delete asks the two questions of the command, then removes the selected record.
  prompts_.message_answers = {true, false};
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(details, &del);
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, "Do you really want to delete the image record?");
  EXPECT_EQ(list().row_count(), 1);
  EXPECT_EQ(app_->library.image_count("Default category"), 1);
  EXPECT_TRUE(std::filesystem::exists(image));
}

TEST_F(ImageCommandsTest, DeleteImageWithBothAnswers) {
  struct Case {
    std::deque<bool> answers;
    int rows_left;
    bool file_left;
  };
  const Case cases[] = {{{false}, 2, true}, {{true, false}, 0, true}, {{true, true}, 0, false}};
  for (const Case& c : cases) {
    const std::string image = make_image("twice.gmd", "Twice");
    app_->library.clear();
    list().fill(app_->library, "Default category");
    commands().insert_item_view("Twice", image);
    commands().insert_item_view("Twice", image);
    list().select_row(0);
    list().select_row(1);
    prompts_.messages.clear();
    prompts_.message_answers = c.answers;
    commands().delete_image();
    EXPECT_EQ(list().row_count(), c.rows_left);
    EXPECT_EQ(app_->library.image_count("Default category"), c.rows_left);
    EXPECT_EQ(std::filesystem::exists(image), c.file_left);
    EXPECT_EQ(prompts_.messages[0].text, "Do you really want to delete the image record?");
    if (c.answers.size() > 1) {
      EXPECT_EQ(prompts_.messages[1].text, "Do you want to delete the accompany image file?");
    }
  }
}

TEST_F(ImageCommandsTest, WorkerHandsAnImageOverAndWaitsUntilItIsListed) {
  const std::string image = make_image("made.gmd", "Made");
  int rows_seen_by_worker = -1;
  QEventLoop loop;
  std::thread worker([&] {
    QMetaObject::invokeMethod(&frame(), "insert_item_view", Qt::BlockingQueuedConnection,
                              Q_ARG(QString, QStringLiteral("Made")),
                              Q_ARG(QString, QString::fromStdString(image)));
    rows_seen_by_worker = app_->library.image_count("Default category");
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  EXPECT_EQ(rows_seen_by_worker, 1);
  ASSERT_EQ(list().row_count(), 1);
  EXPECT_EQ(list().cells(0)[kTitle], "Made");
}

TEST_F(ImageCommandsTest, RowsTheLibraryNoLongerHoldsStay) {
  const std::string image = make_image("kept.gmd", "Kept");
  commands().insert_item_view("Kept", image);
  list().select_row(0);
  app_->library.remove_image("Default category", "Kept", image);
  prompts_.message_answers = {true, false};
  commands().delete_image();
  EXPECT_EQ(list().row_count(), 1);
}

}  // namespace
}  // namespace grelmdesk
