// The I/O supervisor for port drivers: loads driver modules, boots them through the registration
// and event sequence they expect, owns every DCB with its calldown chain, serves the service
// packets and the linkage block, and submits I/O requests to a drive: one at a time, or reads
// together for a driver that lets them overlap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ios/abi/ios.h"
#include "ios/drive_lock.h"
#include "ios/vmm_services.h"

namespace grelm::ios {

// What the supervisor keeps for each DCB beyond the DCB itself.
struct DriveState {
  DriveLock lock;  // each request alone, or reads together where the driver lets them overlap
  // 0 until a letter is given. Changed under both the drive's lock and the supervisor's lock of
  // its DCBs, so that either is enough to read it.
  char letter = 0;
  std::vector<IspInsertCalldown> calldown;  // top first; the port driver at the bottom
  Vrp vrp{};
};

struct LoadedDriver {
  std::string path;
  void* module = nullptr;
  const Ddb* ddb = nullptr;
  Drp* drp = nullptr;
  std::vector<Dcb*> dcbs;
};

class IoSupervisor {
 public:
  // Hands out drive letters for new drives: the next free one, or 0 when none is left.
  using LetterAllocator = std::function<char()>;

  explicit IoSupervisor(LetterAllocator allocate_letter);
  ~IoSupervisor();
  IoSupervisor(const IoSupervisor&) = delete;
  IoSupervisor& operator=(const IoSupervisor&) = delete;

  // Loads one driver module and boots it. False, with the reason in `error`, when the module
  // cannot be loaded, does not register, or asks to be dropped.
  bool load_driver(const std::filesystem::path& module, std::string& error);
  // Loads every .PDR of a folder, in name order; the number that booted, with the reason of
  // each that did not in `errors`.
  std::size_t load_drivers_in(const std::filesystem::path& folder,
                              std::vector<std::string>& errors);
  // Unconfigures every drive and unloads every driver.
  void stop();

  // Adds a drive the host serves itself (a physical CD-ROM), with its request routine at the
  // bottom of its chain. The DCB is owned by the supervisor.
  Dcb* add_host_drive(const Dcb& description, IopRoutine request, char letter);
  // Takes a drive added by add_host_drive off its letter; requests given its DCB still reach it.
  void withdraw_letter(Dcb* dcb);
  // Forgets a drive added by add_host_drive, keeping its DCB for the next one.
  void remove_host_drive(Dcb* dcb);

  const std::vector<LoadedDriver>& drivers() const { return drivers_; }
  // The drive of a letter as it is now: by the time it is used it may have another letter.
  Dcb* dcb_of_letter(char letter) const;
  // A drive with its lock held: while the lock is held, the drive keeps its letter.
  struct HeldDrive {
    Dcb* dcb = nullptr;
    std::unique_lock<DriveLock> lock;
  };
  // The drive of a letter, held; no drive, and nothing held, when no drive has the letter.
  HeldDrive hold_drive_of_letter(char letter) const;
  static DriveState& state_of(const Dcb* dcb);

  // A W32_DeviceIoControl to a loaded driver's control procedure, serialised with the I/O of
  // the drive it names. The control procedure's result.
  std::uint32_t device_io_control(const LoadedDriver& driver, DiocParams& params,
                                  std::optional<char> drive_letter);

  // Sends one request down the drive's chain and waits for it; the final status.
  std::uint32_t submit(Dcb* dcb, Ior& ior);

  VmmServices& vmm() { return vmm_; }

 private:
  static IoSupervisor& current();
  static void on_register(Drp* drp);
  static void service(IspHeader* isp);
  static void io_criteria(Iop* iop);
  static void internal_request(Iop* iop);
  static void note_completion(Iop* iop);

  void send_event(const LoadedDriver& driver, AepHeader& event);
  void stop_driver(LoadedDriver& driver);
  void* allocate_zeroed(std::size_t size);
  bool release(void* memory);
  Dcb* new_dcb();
  void give_letter(Dcb* dcb, char letter);
  // With dcbs_mutex_ held.
  Dcb* find_dcb_of_letter(char letter) const;
  void delete_dcb(Dcb* dcb);
  void run_chain(Iop* iop);
  // Hands the request to the top of the drive's chain, with the drive's lock held for it.
  static void pass_down(DriveState& state, Iop* iop);

  LetterAllocator allocate_letter_;
  VmmServices vmm_;
  Ilb ilb_{};
  std::vector<LoadedDriver> drivers_;
  Drp* registering_ = nullptr;
  mutable std::mutex dcbs_mutex_;
  std::vector<std::unique_ptr<Dcb>> dcbs_;
  std::vector<std::unique_ptr<DriveState>> states_;
  std::vector<Dcb*> free_host_dcbs_;  // removed host drives, ready for the next one
  std::mutex allocations_mutex_;
  std::vector<void*> allocations_;  // memory handed out by service packets
};

}  // namespace grelm::ios
