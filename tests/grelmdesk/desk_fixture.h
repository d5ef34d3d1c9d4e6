// What the desktop program's tests share: a fresh system root with the shell off, drives the
// test plays, prompts the test answers, and real image files made from a small folder.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/prompts.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace grelmdesk::testing {

class FakeDrives final : public VirtualDrives {
 public:
  std::set<char> letters;
  std::set<char> filled_letters;
  int maximum_letters = 4;
  std::vector<std::pair<char, std::string>> inserted;
  std::vector<char> ejected;
  std::string insert_failure;  // what insert answers
  std::string eject_failure;
  std::vector<int> needed;
  int type_queries = 0;
  grelm::platform::HostStartResult host{grelm::platform::HostStart::Running, {}};
  int host_starts = 0;
  bool installed = true;
  // What installing the driver answers; an empty list installs it.
  std::vector<std::string> install_failures;
  int installs = 0;

  bool is_virtual(char letter) override {
    ++type_queries;
    return installed && letters.count(letter) != 0;
  }
  bool filled(char letter) override { return filled_letters.count(letter) != 0; }
  std::string insert(char letter, const std::string& path) override {
    inserted.emplace_back(letter, path);
    return insert_failure;
  }
  std::string eject(char letter) override {
    ejected.push_back(letter);
    return eject_failure;
  }
  int maximum() override { return maximum_letters; }
  void need(int count) override { needed.push_back(count); }
  grelm::platform::HostStartResult start_host_on_need() override {
    ++host_starts;
    return installed
               ? host
               : grelm::platform::HostStartResult{grelm::platform::HostStart::NotInstalled, {}};
  }
  bool host_running() override { return host.state == grelm::platform::HostStart::Running; }
  bool driver_installed() override { return installed; }
  std::vector<std::string> install_driver() override {
    ++installs;
    installed = install_failures.empty();
    return install_failures;
  }
};

struct ShownMessage {
  std::string text;
  MessageKind kind;
};

// Answers in the order queued; a question with no answer queued is a test failure.
class ScriptedPrompts final : public Prompts {
 public:
  std::deque<bool> message_answers;
  // Each prompt's answer: the text to type (replacing what it was preset with), or Cancel.
  std::deque<std::optional<std::string>> password_answers;
  std::deque<std::optional<std::string>> name_answers;
  std::deque<std::optional<std::string>> file_answers;
  std::deque<std::optional<std::string>> folder_answers;

  std::vector<ShownMessage> messages;
  // Called as each message box is shown.
  std::function<void()> on_message;
  std::vector<std::string> password_presets;
  std::vector<std::string> password_images;  // the image each prompt named

  bool message(const std::string& text, MessageKind kind) override;
  bool ask_password(const std::string& image_path, std::string& password) override;
  std::optional<std::string> ask_category_name() override;
  std::optional<std::string> choose_image_file() override;
  std::optional<std::string> choose_folder() override;
};

class DeskTest : public ::testing::Test {
 protected:
  const std::filesystem::path& folder() const { return temp_.path(); }
  // An image made by gm_mkisofs of a small folder; protected when `password` is not empty.
  std::string make_image(const std::string& name, const std::string& title,
                         const std::string& password = "");

  FakeDrives drives_;
  ScriptedPrompts prompts_;

 private:
  grelm::platform::testing::TempFolder temp_;
  grelm::platform::testing::ScopedEnv sysroot_{"GRELM_SYSROOT", (temp_.path() / "root").string()};
  grelm::platform::testing::ScopedEnv shell_{"GRELM_SHELL", std::string("off")};
};

}  // namespace grelmdesk::testing
