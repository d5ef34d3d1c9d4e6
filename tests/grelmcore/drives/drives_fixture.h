// The fixture of the drive function tests: a fresh system root with a drive-letter table that
// this machine's own drives do not change, the shell switched off with its launches noted,
// and a fake driver of the platform the library decided on when it was loaded.
//
// The platform is decided once per process, so the tests run twice, with GRELM_PLATFORM=9x
// and =nt: Win9xDrives* and NtDrives* suites need their platform and skip otherwise, and
// AnyPlatformDrives* suites run in both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform_identity.h"
#include "tests/grelmcore/drives/fake_driver.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::drives::testing {

// The platform of this test process, decided like the library's at load.
platform::PlatformId loaded_platform();

class DrivesTest : public platform::testing::SysrootFixture {
 protected:
  void SetUp() override;

  // Drive-letter table entries. A virtual drive is published like the host does, with a mount
  // point folder; the fake driver, once started, claims it.
  void physical_cdrom(char letter);
  void virtual_drive(char letter);
  void fixed_disk(char letter);
  std::filesystem::path mount_point(char letter) const;

  // The driver's device, answering from now on; every virtual drive set up so far is its own.
  FakeDriver& start_driver();
  void stop_driver() { driver_.reset(); }
  FakeDriver& driver() { return *driver_; }

  // What the shell would have started, one line each.
  std::string shell_launches() const;

 private:
  platform::testing::TempFolder folder_;
  platform::testing::ScopedEnv shell_{"GRELM_SHELL", "off"};
  platform::testing::ScopedEnv shell_log_{"GRELM_SHELL_LOG",
                                          (folder_.path() / "shell.log").string()};
  std::string virtual_letters_;
  std::string physical_letters_;
  std::unique_ptr<FakeDriver> driver_;
};

class Win9xDrivesTest : public DrivesTest {
 protected:
  void SetUp() override;
};

class NtDrivesTest : public DrivesTest {
 protected:
  void SetUp() override;
};

}  // namespace grelm::drives::testing
