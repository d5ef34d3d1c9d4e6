// The emulated CD-ROM drives of the letter table while the host runs: for each, a DCB (so that
// the 9x driver's identify and sector requests reach it) and a CD file system mount published
// as the letter's root folder. Letters attached or detached while the host runs are taken up
// within half a second.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ios/drive_medium.h"
#include "ios/fuse_drive.h"
#include "ios/supervisor.h"
#include "platform/drive_letter.h"

namespace grelm::ios {

class EmulatedDrives {
 public:
  using MountPointOf = std::function<std::filesystem::path(char letter)>;

  EmulatedDrives(IoSupervisor& supervisor, MountPointOf mount_point_of);
  ~EmulatedDrives();
  EmulatedDrives(const EmulatedDrives&) = delete;
  EmulatedDrives& operator=(const EmulatedDrives&) = delete;

  // Takes the letters attached now, then watches the letter table on a thread of its own.
  void start();
  // Stops watching and takes every drive down: mounts, published folders, discs.
  void stop();
  // Brings the drives in line with the letter table.
  void refresh();

 private:
  struct Drive {
    std::filesystem::path cue_sheet;
    Dcb* dcb = nullptr;
    std::unique_ptr<DriveMedium> medium;
    std::unique_ptr<FuseDrive> mount;
  };
  void attach(platform::DriveLetter letter, const std::filesystem::path& cue_sheet);
  void detach(char letter, Drive& drive);

  IoSupervisor& supervisor_;
  MountPointOf mount_point_of_;
  std::mutex drives_mutex_;
  std::map<char, Drive> drives_;
  std::map<char, std::string> refused_;  // letters whose disc cannot be played, and why
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace grelm::ios
