// The mirror disc dialog's rules over emulated discs: the opening values of a data disc, the size
// of an audio disc, the class of discs of every shape, a drive change, the overwrite question, the
// copy, abort with both answers (over an earlier image too), a failed copy and the Protected box.
#include "grelmdesk/jobs/mirror_disc_rules.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grelmcore/grelmcore.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/jobs/disc_facts.h"
#include "tests/grelmdesk/jobs/job_fixture.h"

namespace grelmdesk::testing {
namespace {

using State = JobState::State;

// Adds the record of how a copy ended to the emulated machine of JobTest. Tests that follow a copy
// call watch() before start() and then run the event loop until closed_ is set or the state is
// back at Ready. Each test keeps its rules as a local, so the rules, whose hooks point into this
// fixture, are gone before it.
class MirrorDiscRulesTest : public JobTest {
 protected:
  // Follows a copy to its end: the image reported to the library, and the dialog closed.
  void watch(MirrorDiscRules& rules) {
    // The hooks are given by position. The first one is left null, so the rules have to run with
    // that hook unset; these tests read texts and state straight from the rules instead.
    rules.set_hooks(ImageJobRules::Hooks{nullptr,
                                         [this](const std::string& title, const std::string& path) {
                                           made_.emplace_back(title, path);
                                         },
                                         [this] { closed_ = true; }});
  }
  // The path the rules propose on opening. It stays 001.gmd even when that file already exists,
  // which the overwrite tests rely on to meet their question without setting a path.
  std::string image() const { return default_folder() + "/001.gmd"; }

  // Title and path of each image reported, in order. It stays empty after an abort or a failed
  // copy, since neither may put anything in the library.
  std::vector<std::pair<std::string, std::string>> made_;
  // Set by the close hook and not cleared in this file, so a second wait for it in the same test
  // would return at once.
  bool closed_ = false;
};

TEST_F(MirrorDiscRulesTest, DataDiscOpensWithFormatSizeLabelAndDefaultPath) {
  attach_data_disc('E', 51200, "GRELM_DATA");
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  EXPECT_EQ(rules.drives(), std::vector<std::string>{"E:"});
  EXPECT_EQ(rules.format_text(), "Data");
  // 51,200 sectors of 2,048 bytes are 104,857,600 bytes, exactly 100 MiB.
  EXPECT_EQ(rules.size_text(), "100 MB");
  EXPECT_EQ(rules.fields.title, "GRELM_DATA");
  EXPECT_EQ(rules.fields.image_path, image());
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_FALSE(rules.fields.compress);
  EXPECT_FALSE(rules.fields.is_protected);
  EXPECT_FALSE(rules.fields.maker.empty());
  // The number depends on the machine that runs the test, so just the unit is checked.
  EXPECT_NE(rules.fields.free_space.find(" MB"), std::string::npos);
  const ImageJobRules::Controls controls = rules.controls();
  // The flags that must be on are joined with && and those that must be off with ||, so a single
  // wrong flag fails its line.
  EXPECT_TRUE(controls.start && controls.cancel && controls.source && controls.settings);
  EXPECT_FALSE(controls.abort || controls.set_password || controls.bar_text);
}

TEST_F(MirrorDiscRulesTest, AudioSizeIsTheStartOfTheLastTrack) {
  // 45:10.20 on the disc is LBA 203,120 (150 frames of lead-in); the disc runs on past it.
  attach_audio_disc('E', {0, 100000, 203120}, 210000);
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  EXPECT_EQ(rules.format_text(), "Audio");
  // 203,120 + 150 = 203,270 frames; divided by 75 that is 2,710 seconds and 20 frames, shown as
  // 45m:10s with the frames dropped. Measured to the lead-out at 210,000 it would read 46m:42s.
  EXPECT_EQ(rules.size_text(), "45m:10s");
  // The emulated audio disc carries no label, so the title falls back to a fixed text, where a
  // data disc gives its volume label.
  EXPECT_EQ(rules.fields.title, "No title");
}

// The class as `grelm toc` names it: a disc whose first track is audio is audio; a data-first
// disc is data with one track, video with two and audio with more.
struct ShapeCase {
  // Becomes the end of the test's name, so it must be unique among the cases and hold only
  // characters GoogleTest accepts there: letters and digits.
  const char* name;
  // Track type and length in sectors, in disc order; the class depends on the first type and on
  // how many there are, not on the lengths.
  std::vector<grelm::platform::testing::TrackSpec> tracks;
  const char* format;
};

// Each shape runs as a test of its own with a new fixture, so drive E holds just the disc of that
// case.
class MirrorDiscClasses : public MirrorDiscRulesTest,
                          public ::testing::WithParamInterface<ShapeCase> {};

// Ready is expected for each shape as well, so a disc classed as Video can be copied just like the
// other two.
TEST_P(MirrorDiscClasses, FormatNamesTheClass) {
  attach('E', GetParam().tracks);
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  EXPECT_EQ(rules.format_text(), GetParam().format);
  EXPECT_EQ(rules.state(), State::Ready);
}

// The last two cases show that a data-first disc with two tracks is Video whatever its second
// track is, and MixedMode shows that a third track turns it into Audio. The function at the end
// names each test after its shape.
INSTANTIATE_TEST_SUITE_P(
    Emulated, MirrorDiscClasses,
    ::testing::Values(ShapeCase{"OneAudioTrack", {{"AUDIO", 75}}, "Audio"},
                      ShapeCase{"TwoAudioTracks", {{"AUDIO", 75}, {"AUDIO", 40}}, "Audio"},
                      ShapeCase{
                          "MixedMode", {{"MODE1/2048", 40}, {"AUDIO", 75}, {"AUDIO", 40}}, "Audio"},
                      ShapeCase{"OneDataTrack", {{"MODE1/2048", 40}}, "Data"},
                      ShapeCase{"TwoDataTracks", {{"MODE1/2048", 40}, {"MODE1/2352", 40}}, "Video"},
                      ShapeCase{"DataThenAudio", {{"MODE1/2352", 40}, {"AUDIO", 75}}, "Video"}),
    [](const ::testing::TestParamInfo<ShapeCase>& shape) { return std::string(shape.param.name); });

// With one track, the start of the last track is sector 0, so the size shown says nothing about
// the length. This follows the copy through to the file to show that the whole track is there.
TEST_F(MirrorDiscRulesTest, AOneTrackAudioDiscIsCopiedAsAnAudioImage) {
  attach_audio_tracks('E', {100});
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  watch(rules);
  rules.start();
  ASSERT_EQ(rules.state(), State::Busy);
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  ASSERT_EQ(made_.size(), 1u);
  ImageInfo info{};
  // Asserted rather than expected: the fields checked next mean nothing if the image could not be
  // read.
  ASSERT_EQ(gm_info(image().c_str(), &info), 1);
  EXPECT_EQ(info.format, 0);
  EXPECT_EQ(info.toc.last, 1);
  // Entry 0 is track 1. Its length is that of the emulated track, 100 frames, with no lead-in
  // frames added.
  EXPECT_EQ(info.toc.entries[0].length, 100u);
}

TEST_F(MirrorDiscRulesTest, AnotherDriveShowsItsDiscAndResetsThePath) {
  attach_data_disc('E', 1024, "FIRST");
  attach_audio_disc('F', {0, 300, 600}, 900);
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  // A path set by the user, there to show that choosing another drive puts the default path back.
  rules.fields.image_path = folder() / "elsewhere.gmd";
  // The argument is an index into drives(), which lists the letters in order: 0 is E, 1 is F.
  rules.drive_chosen(1);
  EXPECT_EQ(rules.format_text(), "Audio");
  // The last track starts at 600; 600 + 150 = 750 frames, and 750 / 75 is 10 seconds.
  EXPECT_EQ(rules.size_text(), "0m:10s");
  EXPECT_EQ(rules.fields.title, "No title");
  EXPECT_EQ(rules.fields.image_path, image());
  rules.drive_chosen(0);
  EXPECT_EQ(rules.fields.title, "FIRST");
  EXPECT_EQ(rules.size_text(), "2 MB");
}

TEST_F(MirrorDiscRulesTest, NoDiscLeavesOnlyTheDriveListAndCancel) {
  // The letter is assigned by hand to a sheet that does not exist, so the drive is listed but has
  // no disc. The attach helpers would write a disc for it.
  grelm::platform::assign_drive_letter(
      *grelm::platform::DriveLetter::from_char('E'),
      {grelm::platform::DriveKind::EmulatedCdrom, folder() / "missing.cue"});
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  ASSERT_EQ(rules.drives(), std::vector<std::string>{"E:"});
  EXPECT_EQ(rules.format_text(), "No disc");
  EXPECT_EQ(rules.size_text(), "0 MB");
  EXPECT_EQ(rules.state(), State::NotReady);
  const ImageJobRules::Controls controls = rules.controls();
  // The drive list has to stay on here, or the user could not move to a drive that does hold a
  // disc.
  EXPECT_TRUE(controls.source && controls.cancel);
  EXPECT_FALSE(controls.start || controls.settings || controls.abort);
}

TEST_F(MirrorDiscRulesTest, StartOnAnExistingFileAnsweredCancelStartsNothing) {
  attach_data_disc('E', 64, "DISC");
  ready();
  std::ofstream(image()) << "keep me";
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  // The scripted answers are used in the order the questions come; false is Cancel.
  prompts_.message_answers = {false};
  rules.start();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "File " + image() + " already exist, overwrite it?");
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::QuestionOkCancel);
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_FALSE(rules.runner().running());
  // "keep me" is 7 bytes, so the size shows that the file was neither emptied nor replaced.
  EXPECT_EQ(std::filesystem::file_size(image()), 7u);
}

TEST_F(MirrorDiscRulesTest, ACopyReachesTheLibraryWithTheTypedTitleAndMaker) {
  attach_data_disc('E', 100, "DISC");
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  watch(rules);
  rules.fields.title = "Typed title";
  rules.fields.maker = "Typed maker";
  // The box is ticked before the password is confirmed, the order the dialog imposes: its password
  // button is off until the box is ticked.
  rules.protected_clicked(true);
  rules.password_confirmed("secret");
  rules.start();
  // Busy is set inside start() itself. The checks up to the wait run before the event loop can
  // deliver the end of the copy, so they are not a race with the worker.
  EXPECT_EQ(rules.state(), State::Busy);
  EXPECT_TRUE(rules.controls().abort && !rules.controls().cancel && rules.controls().bar_text);
  EXPECT_FALSE(rules.can_close());
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  ASSERT_EQ(made_.size(), 1u);
  // The library gets the title typed in the dialog, not the disc's own label "DISC".
  EXPECT_EQ(made_[0], std::make_pair(std::string("Typed title"), image()));
  EXPECT_EQ(rules.percent(), 100);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Progress complete!");
  ImageInfo info{};
  ASSERT_EQ(gm_info(image().c_str(), &info), 1);
  EXPECT_STREQ(info.title, "Typed title");
  EXPECT_STREQ(info.maker, "Typed maker");
  EXPECT_EQ(info.is_protected, 1);
  EXPECT_EQ(gm_chkpwd(image().c_str(), "secret"), 1);
}

TEST_F(MirrorDiscRulesTest, AnUntickedProtectedBoxGivesAnUnprotectedImage) {
  attach_data_disc('E', 100, "DISC");
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  watch(rules);
  rules.protected_clicked(true);
  rules.password_confirmed("secret");
  // The password was confirmed and is not withdrawn; the box as it stands at start() decides
  // whether the image is protected.
  rules.protected_clicked(false);
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  ImageInfo info{};
  ASSERT_EQ(gm_info(image().c_str(), &info), 1);
  EXPECT_EQ(info.is_protected, 0);
}

TEST_F(MirrorDiscRulesTest, AbortStopsAtTheNextCallbackThenAsksAboutTheFile) {
  // 400,000 sectors are about 781 MiB, enough that the copy is still at work when its first
  // progress arrives and is aborted.
  attach_data_disc('E', 400000, "LONG");
  ready();
  for (const bool delete_it : {true, false}) {
    SCOPED_TRACE(delete_it ? "OK deletes" : "Cancel keeps");
    // No image may be there when a round begins, or the overwrite question would come first and
    // take the answer meant for the abort question.
    std::filesystem::remove(image());
    prompts_.messages.clear();
    MirrorDiscRules rules(prompts_, calls_, default_folder());
    int asked_while_running = 0;
    // The lambda refers to locals of this round, so it is taken out of the prompts again before
    // the round ends.
    prompts_.on_message = [&] { asked_while_running += rules.runner().running() ? 1 : 0; };
    watch(rules);
    QObject::connect(&rules.runner(), &JobRunner::progressed, &rules.runner(), [&rules] {
      // Progress already on its way can still arrive after the abort. The check keeps abort() from
      // being called again in Stopping.
      if (rules.state() == State::Busy) {
        rules.abort();
        EXPECT_EQ(rules.state(), State::Stopping);
        EXPECT_FALSE(rules.controls().abort || rules.controls().cancel);
        EXPECT_EQ(rules.bar_text(), "Stopping...");
      }
    });
    prompts_.message_answers = {delete_it};
    rules.start();
    ASSERT_TRUE(wait_until([&] { return rules.state() == State::Ready; }));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              "Progress abort, the output file may be invalid, delete it?");
    EXPECT_EQ(asked_while_running, 0) << "asked before the worker returned";
    EXPECT_EQ(std::filesystem::exists(image()), !delete_it);
    EXPECT_TRUE(made_.empty());
    EXPECT_EQ(rules.format_text(), "Data");
    EXPECT_TRUE(rules.controls().start);
    // Usable again at once: nothing of the stopped copy holds the drive.
    if (!delete_it) {
      // The kept image makes the second start ask whether to overwrite, so that answer has to be
      // queued ahead of the next one.
      prompts_.message_answers.push_back(true);  // overwrite
    }
    prompts_.message_answers.push_back(true);  // delete after the second abort
    rules.start();
    // Checked before the wait: a start that was refused would leave the state at Ready, and the
    // wait would succeed with nothing copied. The progress connection is still in place, so this
    // copy is aborted too.
    ASSERT_EQ(rules.state(), State::Busy);
    ASSERT_TRUE(wait_until([&] { return rules.state() == State::Ready; }));
    // Deleting the second partial image leaves the first one that was kept.
    EXPECT_EQ(std::filesystem::exists(image()), !delete_it);
    prompts_.on_message = nullptr;
  }
}

// A file that cannot be opened gives an empty string, which does not equal the earlier image's
// text and so fails those comparisons.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The files of the image's folder other than the image itself.
std::vector<std::string> files_beside(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_of(path))) {
    if (entry.path() != path) names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(MirrorDiscRulesTest, AbortOverAnEarlierImageKeepsItUntilThePartialOneIsKept) {
  attach_data_disc('E', 400000, "LONG");
  ready();
  std::filesystem::create_directories(default_folder());
  const std::string earlier = "the earlier image, byte for byte";
  for (const bool delete_it : {true, false}) {
    SCOPED_TRACE(delete_it ? "OK deletes" : "Cancel keeps");
    // Written anew in each round, so both answers start from the same earlier image.
    std::ofstream(image(), std::ios::binary | std::ios::trunc) << earlier;
    prompts_.messages.clear();
    MirrorDiscRules rules(prompts_, calls_, default_folder());
    std::string bytes_when_asked;
    // Runs at both questions and overwrites its value, so what remains is the image as it was at
    // the abort question, when the partial copy must not have replaced it yet.
    prompts_.on_message = [&] { bytes_when_asked = bytes_of(image()); };
    QObject::connect(&rules.runner(), &JobRunner::progressed, &rules.runner(), [&rules] {
      if (rules.state() == State::Busy) rules.abort();
    });
    prompts_.message_answers = {true, delete_it};  // overwrite, then the abort question
    rules.start();
    ASSERT_TRUE(wait_until([&] { return rules.state() == State::Ready; }));
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text,
              "Progress abort, the output file may be invalid, delete it?");
    // Compared whole, not printed: a partial image is megabytes.
    EXPECT_TRUE(bytes_when_asked == earlier) << bytes_when_asked.size() << " bytes when asked";
    // OK drops the partial image and the earlier bytes stay. Cancel puts the partial one in their
    // place; it must still open and carry the title taken from the disc's label.
    if (delete_it) {
      EXPECT_TRUE(bytes_of(image()) == earlier);
    } else {
      ImageInfo info{};
      EXPECT_EQ(gm_info(image().c_str(), &info), 1);
      EXPECT_STREQ(info.title, "LONG");
    }
    // Whatever the answer, no working file may be left beside the image.
    EXPECT_TRUE(files_beside(image()).empty());
    prompts_.on_message = nullptr;
  }
}

TEST_F(MirrorDiscRulesTest, AFailedCopySaysWhyAndReturnsToReady) {
  attach_data_disc('E', 100, "DISC");
  ready();
  MirrorDiscRules rules(prompts_, calls_, default_folder());
  watch(rules);
  const std::string missing = (folder() / "no-such-folder" / "x.gmd").string();
  rules.fields.image_path = missing;
  rules.fields.title = "My title";
  rules.start();
  // Waits for the message as well as for Ready, since the next lines read the first message and
  // would fail on an empty list.
  ASSERT_TRUE(
      wait_until([&] { return rules.state() == State::Ready && !prompts_.messages.empty(); }));
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  // The library's cause, as grelm mirror gives it.
  EXPECT_EQ(
      prompts_.messages[0].text,
      "Making " + missing + " failed: cannot create the image file: No such file or directory.");
  // The bar is empty, not that of a finished job.
  EXPECT_EQ(rules.percent(), 0);
  // The disc's label is "DISC", so this shows that a failure does not fill the fields from the
  // disc again.
  EXPECT_EQ(rules.fields.title, "My title");
  EXPECT_TRUE(made_.empty());
  rules.fields.image_path = image();
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  // One entry after two tries: the failed copy was not reported.
  EXPECT_EQ(made_.size(), 1u);
}

}  // namespace
}  // namespace grelmdesk::testing
