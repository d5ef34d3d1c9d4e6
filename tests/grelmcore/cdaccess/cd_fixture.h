// A played machine of its own for CD access tests: a fresh system root in which letters can
// hold emulated discs, and the CD access layer started again in it, with the letters' own
// devices or with fakes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "grelmcore/cdaccess/cd_layer.h"
#include "platform/drive_letters.h"
#include "platform/registry.h"
#include "tests/cdrom/disc_files.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace grelm::cd::testing {

// A device that answers as its test tells it, and counts the commands it was sent.
class FakeDevice : public platform::ScsiDevice {
 public:
  struct Script {
    platform::ScsiAddress address;
    std::function<platform::ScsiOutcome(std::span<const std::uint8_t>, std::span<std::uint8_t>)>
        answer;
    int commands = 0;  // every execute, the probe's INQUIRY included
    int opens = 0;
  };
  explicit FakeDevice(Script& script) : script_(script) {}
  std::optional<platform::ScsiAddress> address() override { return script_.address; }

 private:
  platform::ScsiOutcome run(std::span<const std::uint8_t> cdb, platform::DataDirection,
                            std::span<std::uint8_t> data, unsigned,
                            platform::ScsiTargetReply&) override {
    ++script_.commands;
    if (cdb[0] == 0x12) return platform::ScsiOutcome::Done;
    return script_.answer ? script_.answer(cdb, data) : platform::ScsiOutcome::Done;
  }
  Script& script_;
};

class CdFixture : public ::testing::Test {
 protected:
  CdFixture() {
    platform::RegistryKey::create(platform::Hive::LocalMachine, "System\\GrelmCD")
        ->set_dword("DetectCdromDrives", 0);
  }
  ~CdFixture() override {
    CdLayer::instance().stop();
    CdLayer::instance().forget_failure();
  }

  // Maps the letter to an emulated disc of these tracks.
  std::filesystem::path attach(char letter,
                               const std::vector<platform::testing::TrackSpec>& tracks) {
    const std::filesystem::path cue =
        platform::testing::write_disc(temp_.path(), std::string(1, letter), tracks);
    platform::assign_drive_letter(*platform::DriveLetter::from_char(letter),
                                  {platform::DriveKind::EmulatedCdrom, cue});
    return cue;
  }

  // Starts the layer again over the letters' own devices.
  void restart() {
    CdLayer::instance().stop();
    CdLayer::instance().forget_failure();
    ASSERT_TRUE(CdLayer::instance().start());
  }

  // Starts the layer again over fake drives at these letters.
  void restart_with_fakes(std::map<char, FakeDevice::Script>& fakes) {
    PassThroughSystem system{
        [&fakes](platform::DriveLetter letter) { return fakes.count(letter.upper()) > 0; },
        [&fakes](platform::DriveLetter letter, bool) -> std::unique_ptr<platform::ScsiDevice> {
          auto found = fakes.find(letter.upper());
          if (found == fakes.end()) return nullptr;
          ++found->second.opens;
          return std::make_unique<FakeDevice>(found->second);
        },
        true};
    CdLayer::instance().stop();
    CdLayer::instance().forget_failure();
    ASSERT_TRUE(CdLayer::instance().start(system));
  }

  const std::filesystem::path& folder() const { return temp_.path(); }

 private:
  platform::testing::TempFolder temp_;
  platform::testing::ScopedEnv sysroot_{"GRELM_SYSROOT", (temp_.path() / "sysroot").string()};
};

}  // namespace grelm::cd::testing
