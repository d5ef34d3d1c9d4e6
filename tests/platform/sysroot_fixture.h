// A test fixture whose GRELM_SYSROOT names a fresh, not yet existing folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry.h"
#include "tests/platform/named_objects_left.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform::testing {

class SysrootFixture : public ::testing::Test {
 protected:
  // Nothing the test made is left in /dev/shm: named objects go with their last user.
  void TearDown() override {
    for (const std::string& name : named_objects_left()) {
      ADD_FAILURE() << "left in /dev/shm: " << name;
    }
  }

  const std::filesystem::path& root() const { return root_; }

  std::string hive_text(Hive hive) const {
    std::ifstream file(hive_path(root_, hive), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "sysroot";
  ScopedEnv sysroot_variable_{"GRELM_SYSROOT", root_.string()};
};

}  // namespace grelm::platform::testing
