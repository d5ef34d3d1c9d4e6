// What the job dialog tests share: a played machine whose letters hold emulated discs (CUE/BIN
// files written here, large ones sparse), the CD access layer started in it, prompts the test
// answers, and a wait that runs the event loop until the worker's results have arrived.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grelmdesk/commands/drive_calls.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"
#include "tests/grelmdesk/desk_fixture.h"

namespace grelmdesk::testing {

class JobTest : public grelm::cd::testing::CdFixture {
 protected:
  // A MODE1/2048 disc of `sectors` sectors whose sector 16 is an ISO 9660 primary volume
  // descriptor naming `label`.
  void attach_data_disc(char letter, std::uint32_t sectors, const std::string& label);
  // An audio disc with tracks starting at these LBAs and its lead-out at `lead_out`.
  void attach_audio_disc(char letter, const std::vector<std::uint32_t>& starts,
                         std::uint32_t lead_out);
  // Audio tracks of these lengths, their frames patterned.
  void attach_audio_tracks(char letter, const std::vector<std::uint32_t>& lengths);
  // Starts the CD access layer again over the letters attached so far.
  void ready() { restart(); }

  // Runs the event loop until `done` answers true; false after 60 s.
  static bool wait_until(const std::function<bool()>& done);

  std::string default_folder() const { return (folder() / "images").string(); }

  ScriptedPrompts prompts_;
  // The emulated discs answer at once.
  DriveCalls calls_{DriveCalls::Where::CallersThread};

 private:
  grelm::platform::testing::ScopedEnv shell_{"GRELM_SHELL", std::string("off")};
  void attach_sheet(char letter, const std::string& name, const std::string& sheet);
};

}  // namespace grelmdesk::testing
