// The shared test pieces.
#include "tests/grelmdesk/desk_fixture.h"

#include <fstream>

#include "grelmcore/grelmcore.h"

namespace grelmdesk::testing {
namespace {

// Stands in for the user by answering each prompt from a queue and recording what was shown, and
// makes real image files for the tests. Each call uses up one answer. An empty queue marks the
// test failed but returns false or no value, so the program under test sees a refusal and carries
// on.
template <typename T>
T next_answer(std::deque<T>& answers, const char* what) {
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected " << what;
    return T{};
  }
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

// The message is recorded before the callback runs, so the callback can already read it. Plain and
// Error boxes use up no answer.
bool ScriptedPrompts::message(const std::string& text, MessageKind kind) {
  messages.push_back(ShownMessage{text, kind});
  if (on_message) {
    on_message();
  }
  if (kind == MessageKind::Plain || kind == MessageKind::Error) {
    return true;
  }
  return next_answer(message_answers, "question");
}

// The preset is recorded before it is overwritten; on Cancel the caller's password stays as it
// was.
bool ScriptedPrompts::ask_password(const std::string& image_path, std::string& password) {
  password_presets.push_back(password);
  password_images.push_back(image_path);
  const std::optional<std::string> answer = next_answer(password_answers, "password prompt");
  if (!answer) {
    return false;
  }
  password = *answer;
  return true;
}

std::optional<std::string> ScriptedPrompts::ask_category_name() {
  return next_answer(name_answers, "name dialog");
}

std::optional<std::string> ScriptedPrompts::choose_image_file() {
  return next_answer(file_answers, "file dialog");
}

std::optional<std::string> ScriptedPrompts::choose_folder() {
  return next_answer(folder_answers, "folder picker");
}

std::string DeskTest::make_image(const std::string& name, const std::string& title,
                                 const std::string& password) {
  const std::filesystem::path source = folder() / ("src-" + name);
  std::filesystem::create_directories(source);
  std::ofstream(source / "readme.txt") << "Files of " << title << "\n";
  const std::string image = (folder() / name).string();
  const int made = gm_mkisofs(source.c_str(), image.c_str(), title.c_str(), "Tessal",
                              password.empty() ? nullptr : password.c_str(), "TEST", nullptr, 0);
  // This check does not stop the test, so the path is returned even when no image was made.
  EXPECT_EQ(made, 1) << "gm_mkisofs failed for " << image;
  return image;
}

}  // namespace grelmdesk::testing
