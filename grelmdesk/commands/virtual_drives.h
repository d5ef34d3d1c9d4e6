// The drive functions the commands rely on, behind one interface so tests can play the drives.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/io_supervisor_host.h"

namespace grelmdesk {

// What the virtual drives showed at one look.
struct DriveStates {
  std::vector<char> letters;  // in alphabetical order
  std::set<char> filled;      // those that hold an image
  bool host_running = false;  // the host that serves them answers

  bool holds_image(char letter) const { return filled.count(letter) != 0; }
};

class VirtualDrives {
 public:
  virtual ~VirtualDrives() = default;
  // True exactly when the letter ('A'..'Z') is a virtual drive of this system.
  virtual bool is_virtual(char letter) = 0;
  virtual bool filled(char letter) = 0;
  // Why the drive does not show the image (or the eject failed), in words; empty when it does.
  virtual std::string insert(char letter, const std::string& path) = 0;
  virtual std::string eject(char letter) = 0;
  virtual int maximum() = 0;
  virtual void need(int count) = 0;
  // Starts the host that serves the drives when the driver is installed and it is not running.
  virtual grelm::platform::HostStartResult start_host_on_need() = 0;
  // Whether the host that serves the drives answers.
  virtual bool host_running() = 0;
  // Whether the virtual drive driver is in the system root.
  virtual bool driver_installed() = 0;
  // Puts the driver into the system root from the program folder; each failed step in words,
  // none when it is installed.
  virtual std::vector<std::string> install_driver() = 0;

  // The virtual drives' letters in alphabetical order.
  std::vector<char> virtual_letters();
  // The letters, which of them hold an image and whether the host answers; asks the host for
  // each CD-ROM letter.
  DriveStates states();
};

// The drives of the core library through its insert and eject jobs, inserting with the drive's
// root folder opened once it shows the image.
class CoreVirtualDrives final : public VirtualDrives {
 public:
  bool is_virtual(char letter) override;
  bool filled(char letter) override;
  std::string insert(char letter, const std::string& path) override;
  std::string eject(char letter) override;
  int maximum() override;
  void need(int count) override;
  grelm::platform::HostStartResult start_host_on_need() override;
  bool host_running() override;
  bool driver_installed() override;
  std::vector<std::string> install_driver() override;
};

}  // namespace grelmdesk
