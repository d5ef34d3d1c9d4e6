// The core library's drive management calls.
#include "grelmdesk/commands/virtual_drives.h"

#include "grelmcore/grelmcore.h"
#include "grelmcore/grelmcore_tools.h"
#include "platform/drive_letter.h"
#include "platform/shell.h"

namespace grelmdesk {
namespace {

// Runs the job to its end; the cause of a failure, empty when it was done.
std::string job_failure(GmJob* job) {
  if (job == nullptr) {
    return "no thread or memory for the job";
  }
  gm_job_wait(job, GM_JOB_WAIT_FOREVER);
  const std::string cause = gm_job_outcome(job) == GM_JOB_DONE ? "" : gm_job_cause(job);
  gm_job_free(job);
  return cause;
}

}  // namespace

std::vector<char> VirtualDrives::virtual_letters() {
  std::vector<char> letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (is_virtual(letter)) {
      letters.push_back(letter);
    }
  }
  return letters;
}

DriveStates VirtualDrives::states() {
  DriveStates states;
  states.host_running = host_running();
  states.letters = virtual_letters();
  for (const char letter : states.letters) {
    if (filled(letter)) {
      states.filled.insert(letter);
    }
  }
  return states;
}

bool CoreVirtualDrives::is_virtual(char letter) { return gm_get_type(letter) == 0; }
bool CoreVirtualDrives::filled(char letter) { return gm_filled(letter) != 0; }
std::string CoreVirtualDrives::insert(char letter, const std::string& path) {
  std::string failure = job_failure(gm_job_insert(letter, path.c_str(), nullptr, nullptr));
  if (failure.empty()) {
    grelm::platform::shell_open(grelm::platform::DriveLetter::from_char(letter)->root_path());
  }
  return failure;
}
std::string CoreVirtualDrives::eject(char letter) {
  return job_failure(gm_job_eject(letter, nullptr, nullptr));
}
int CoreVirtualDrives::maximum() { return gm_maximum(); }
void CoreVirtualDrives::need(int count) { gm_need(count); }
grelm::platform::HostStartResult CoreVirtualDrives::start_host_on_need() {
  return grelm::platform::start_io_supervisor_on_need();
}
bool CoreVirtualDrives::host_running() { return grelm::platform::io_supervisor_running(); }
bool CoreVirtualDrives::driver_installed() {
  return grelm::platform::virtual_drive_driver_installed();
}
std::vector<std::string> CoreVirtualDrives::install_driver() {
  std::vector<std::string> failures;
  gm_set_up_driver(
      0,
      [](const char* failure, void* context) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(failure);
      },
      &failures);
  return failures;
}

}  // namespace grelmdesk
