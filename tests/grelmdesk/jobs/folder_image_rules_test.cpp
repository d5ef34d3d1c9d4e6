// The folder image dialog's rules: the opening values, the refusal of an image inside its own
// source, a build with the volume identifier "No volume", and failed builds with the library's
// cause.
#include "grelmdesk/jobs/folder_image_rules.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "grelmcore/image/block_reader.h"
#include "tests/grelmdesk/jobs/job_fixture.h"
#include "tests/platform/permission_bits_hold.h"
#include "tests/platform/scoped_env.h"

namespace grelmdesk::testing {
namespace {

using State = JobState::State;

// The fixture gives the folder image rules a real source folder with one small file and a default
// folder to write images to. A test sets the public fields, calls start() and then reads the
// outcome from the rules' state, the scripted prompts and the files on disk. Builds finish through
// the event loop, so the tests that run one wait on the hooks' records or on the number of
// messages. The answers to expected questions must be queued before start(), because the question
// is asked during that call or soon after.
class FolderImageRulesTest : public JobTest {
 protected:
  FolderImageRulesTest() {
    std::filesystem::create_directories(default_folder());
    std::filesystem::create_directories(source());
    std::ofstream(source() / "readme.txt") << "folder image\n";
  }
  std::filesystem::path source() const { return folder() / "source"; }
  std::string image() const { return default_folder() + "/001.gmd"; }
  void watch(FolderImageRules& rules) {
    // The first hook stays null since these tests read the rules directly. The other two record
    // the finished image and the request to close, which a wait can then poll. They capture this,
    // so the fixture must outlive the rules.
    rules.set_hooks(ImageJobRules::Hooks{nullptr,
                                         [this](const std::string& title, const std::string& path) {
                                           made_.emplace_back(title, path);
                                         },
                                         [this] { closed_ = true; }});
  }

  std::vector<std::pair<std::string, std::string>> made_;
  bool closed_ = false;
};

// The source folder starts as the default folder, or as home when that names no folder; both
// are folders the image may be made of, unlike the drive root, which holds every image.
TEST_F(FolderImageRulesTest, OpensWithTheDefaultFolderOrHomeNoTitleAndNothingTicked) {
  const std::filesystem::path home = folder() / "home";
  std::filesystem::create_directories(home);
  const grelm::platform::testing::ScopedEnv home_env("HOME", home.string());
  const std::pair<std::string, std::string> cases[] = {
      {default_folder(), default_folder()},
      {(folder() / "missing").string(), home.string()},
      {"", home.string()},
  };
  for (const auto& [default_folder_text, source] : cases) {
    FolderImageRules rules(prompts_, default_folder_text);
    EXPECT_EQ(rules.source_folder, source) << default_folder_text;
    EXPECT_EQ(rules.fields.title, "No title");
    EXPECT_EQ(rules.volume_id, "No volume");
    EXPECT_FALSE(rules.fields.compress || rules.fields.is_protected);
    EXPECT_EQ(rules.state(), State::Ready);
    EXPECT_FALSE(rules.controls().set_password);
    EXPECT_TRUE(rules.controls().start && rules.controls().source);
  }
  FolderImageRules rules(prompts_, default_folder());
  EXPECT_EQ(rules.fields.image_path, image());
}

TEST_F(FolderImageRulesTest, AnImageInsideItsSourceIsRefusedBeforeAnythingIsWritten) {
  FolderImageRules rules(prompts_, default_folder());
  const std::string inside = (source() / "sub" / "self.gmd").string();
  // The parent folder exists, so a missing folder cannot be what keeps the image from being
  // written.
  std::filesystem::create_directories(source() / "sub");
  // The source is tried with and without a trailing separator, because a plain prefix comparison
  // could treat the two spellings differently.
  for (const std::string& folder_text : {source().string(), source().string() + "/"}) {
    rules.source_chosen(folder_text);
    rules.fields.image_path = inside;
    rules.start();
    EXPECT_EQ(rules.state(), State::Ready);
    EXPECT_FALSE(std::filesystem::exists(inside));
  }
  // One message per round: the refusal is the sole prompt, with no overwrite question before it.
  // ASSERT stops the test here, as the next lines index the list.
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  EXPECT_NE(prompts_.messages[0].text.find("would lie inside the folder"), std::string::npos);
  // "C:\" is the root file system here: every image lies inside it.
  rules.source_chosen("C:\\");
  rules.fields.image_path = image();
  rules.start();
  // The default image path lies outside source(), yet choosing the root adds a third refusal to
  // the two from the loop.
  EXPECT_EQ(prompts_.messages.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(image()));
}

TEST_F(FolderImageRulesTest, ABuildCarriesNoVolumeAndReachesTheLibrary) {
  FolderImageRules rules(prompts_, default_folder());
  watch(rules);
  rules.source_chosen(source().string());
  rules.fields.title = "Folder title";
  rules.start();
  // closed_ is set from a hook while the event loop runs, so reading the image before this wait
  // could meet an unfinished file.
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0], std::make_pair(std::string("Folder title"), image()));
  // Sector 16 of the image's first block of 32 data sectors is the primary volume descriptor.
  grelm::image::BlockReader reader;
  ASSERT_TRUE(reader.open(image().c_str()));
  // The request is for 32 * 2048 = 65,536 bytes from the start of the disc data.
  const auto block = reader.load(0, 32 * 2048);
  // The descriptor ends at 17 * 2048 = 34,816 bytes, so this check must pass before the pointer
  // arithmetic below reads the block.
  ASSERT_TRUE(block && block->size() >= 17 * 2048);
  const char* descriptor = reinterpret_cast<const char*>(block->data()) + 16 * 2048;
  // The volume identifier is a 32-byte field at offset 40, padded with spaces and not
  // null-terminated, hence the explicit length: 9 characters of text plus 23 spaces.
  EXPECT_EQ(std::string(descriptor + 40, 32), "No volume" + std::string(23, ' '));
}

TEST_F(FolderImageRulesTest, AFailedBuildSaysWhyAndReturnsToReady) {
  std::ofstream(image()) << "an older file";
  FolderImageRules rules(prompts_, default_folder());
  watch(rules);
  rules.source_chosen((folder() / "missing").string());
  prompts_.message_answers = {true};  // overwrite
  rules.start();
  ASSERT_TRUE(wait_until([&] { return prompts_.messages.size() == 2; }));
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_EQ(prompts_.messages[1].kind, MessageKind::Error);
  EXPECT_EQ(prompts_.messages[1].text.rfind("Making " + image() + " failed: cannot read", 0), 0u)
      << prompts_.messages[1].text;
  // A failed build leaves the path as it was: nothing partial to delete, the older file kept.
  std::ifstream older(image());
  std::string kept;
  std::getline(older, kept);
  EXPECT_EQ(kept, "an older file");
  // The bar is empty, not that of a finished job.
  EXPECT_EQ(rules.percent(), 0);
  EXPECT_TRUE(made_.empty());
  rules.source_chosen(source().string());
  prompts_.message_answers = {true};  // overwrite
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
}

TEST_F(FolderImageRulesTest, AnUnreadableFileIsNamedWithTheCauseGrelmGives) {
  const std::filesystem::path secret = source() / "secret.bin";
  std::ofstream(secret) << "not for everyone\n";
  ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
  FolderImageRules rules(prompts_, default_folder());
  watch(rules);
  rules.source_chosen(source().string());
  {
    const grelm::platform::testing::PermissionBitsHold hold;
    rules.start();
  }
  ASSERT_TRUE(wait_until([&] { return !prompts_.messages.empty(); }));
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(prompts_.messages[0].text, "Making " + image() + " failed: cannot open " +
                                           secret.string() + ": Permission denied.");
  EXPECT_FALSE(std::filesystem::exists(image()));
}

}  // namespace
}  // namespace grelmdesk::testing
