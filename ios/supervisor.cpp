// The I/O supervisor: driver boot, service packets, the linkage block and request submission.
#include "ios/supervisor.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <shared_mutex>

namespace grelm::ios {
namespace {

constexpr unsigned kMaxUnitsPerDriver = 256;

IoSupervisor* g_supervisor = nullptr;

}  // namespace

IoSupervisor::IoSupervisor(LetterAllocator allocate_letter)
    : allocate_letter_(std::move(allocate_letter)) {
  g_supervisor = this;
  vmm_.make_current();
  vmm_.set_register_handler(on_register);
  ilb_.service_rtn = service;
  ilb_.io_criteria_rtn = io_criteria;
  ilb_.int_io_criteria_rtn = io_criteria;
  ilb_.internal_request = internal_request;
}

IoSupervisor::~IoSupervisor() {
  stop();
  if (g_supervisor == this) g_supervisor = nullptr;
}

IoSupervisor& IoSupervisor::current() { return *g_supervisor; }

DriveState& IoSupervisor::state_of(const Dcb* dcb) {
  return *static_cast<DriveState*>(dcb->host_private);
}

void IoSupervisor::on_register(Drp* drp) {
  IoSupervisor& self = current();
  if (drp == nullptr || drp->ilb == nullptr || drp->aer == nullptr ||
      std::memcmp(drp->eyecatch, "XXXXXXXX", 8) != 0) {
    if (drp != nullptr) drp->reg_result = DRP_MINIPORT_ERROR;
    return;
  }
  *drp->ilb = self.ilb_;
  drp->reg_result = DRP_REMAIN_RESIDENT;
  self.registering_ = drp;
}

Dcb* IoSupervisor::new_dcb() {
  auto dcb = std::make_unique<Dcb>();
  auto state = std::make_unique<DriveState>();
  dcb->host_private = state.get();
  dcb->physical_dcb = dcb.get();
  dcb->vrp = &state->vrp;
  std::lock_guard lock(dcbs_mutex_);
  dcbs_.push_back(std::move(dcb));
  states_.push_back(std::move(state));
  return dcbs_.back().get();
}

void IoSupervisor::delete_dcb(Dcb* dcb) {
  std::lock_guard lock(dcbs_mutex_);
  const auto found = std::find_if(dcbs_.begin(), dcbs_.end(),
                                  [dcb](const auto& owned) { return owned.get() == dcb; });
  if (found == dcbs_.end()) return;
  const auto* state = static_cast<DriveState*>(dcb->host_private);
  std::erase_if(states_, [state](const auto& owned) { return owned.get() == state; });
  dcbs_.erase(found);
}

void IoSupervisor::give_letter(Dcb* dcb, char letter) {
  DriveState& state = state_of(dcb);
  std::lock_guard drive_lock(state.lock);
  std::lock_guard lock(dcbs_mutex_);
  state.letter = letter;
}

void IoSupervisor::send_event(const LoadedDriver& driver, AepHeader& event) {
  event.ddb = driver.ddb;
  event.lgn = driver.drp->load_group;
  event.result = AEP_FAILURE;
  driver.drp->aer(&event);
}

bool IoSupervisor::load_driver(const std::filesystem::path& path, std::string& error) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // The loader's message names the file.
    const char* reason = ::dlerror();
    error = reason != nullptr ? reason : path.string() + ": cannot be loaded";
    return false;
  }
  const auto attach = reinterpret_cast<VxdAttachProc>(::dlsym(module, VXD_ATTACH_SYMBOL));
  const Ddb* ddb = attach != nullptr ? attach(&vmm_.table()) : nullptr;
  registering_ = nullptr;
  vmm_.make_current();
  if (attach == nullptr) {
    error = path.string() + ": no " + VXD_ATTACH_SYMBOL + " entry point";
  } else if (ddb == nullptr || ddb->control_proc == nullptr) {
    error = path.string() + ": the driver gave no device description";
  } else if (ddb->control_proc(SYS_DYNAMIC_DEVICE_INIT, nullptr) != VXD_SUCCESS) {
    error = path.string() + ": the driver failed its initialisation";
  } else if (registering_ == nullptr) {
    error = path.string() + ": the driver did not register with the I/O supervisor";
  }
  if (registering_ == nullptr) {
    ::dlclose(module);
    return false;
  }

  LoadedDriver driver{path.string(), module, ddb, registering_, {}};
  AepHeader initialize{};
  initialize.func = AEP_INITIALIZE;
  send_event(driver, initialize);

  std::vector<Dcb*> found;
  for (unsigned unit = 0; initialize.result == AEP_SUCCESS && unit < kMaxUnitsPerDriver; ++unit) {
    Dcb* dcb = new_dcb();
    dcb->unit_on_ctl = static_cast<std::uint8_t>(unit);
    AepInquiry inquiry{};
    inquiry.header.func = AEP_DEVICE_INQUIRY;
    inquiry.dcb = dcb;
    send_event(driver, inquiry.header);
    if (inquiry.header.result != AEP_SUCCESS) {
      delete_dcb(dcb);
      break;
    }
    found.push_back(dcb);
  }

  for (Dcb* dcb : found) {
    const char letter = allocate_letter_();
    AepDcbConfig config{};
    config.header.func = AEP_CONFIG_DCB;
    config.dcb = dcb;
    dcb->device_flags |= DCB_DEV_PHYSICAL;
    if (letter != 0) send_event(driver, config.header);
    if (letter == 0 || config.header.result != AEP_SUCCESS) {
      delete_dcb(dcb);
      continue;
    }
    if ((dcb->device_flags2 & DCB_DEV2_OVERLAPPING_READS) != 0) {
      state_of(dcb).lock.set_overlapping_reads(IOS_MAX_OVERLAPPING_READS);
    }
    give_letter(dcb, letter);
    driver.dcbs.push_back(dcb);
  }

  AepHeader boot{};
  boot.func = AEP_BOOT_COMPLETE;
  if (initialize.result == AEP_SUCCESS) send_event(driver, boot);
  drivers_.push_back(std::move(driver));
  if (initialize.result != AEP_SUCCESS || boot.result != AEP_SUCCESS) {
    // The driver asked to be dropped.
    stop_driver(drivers_.back());
    drivers_.pop_back();
    error = path.string() + ": the driver failed to start its drives";
    return false;
  }
  return true;
}

std::size_t IoSupervisor::load_drivers_in(const std::filesystem::path& folder,
                                          std::vector<std::string>& errors) {
  std::vector<std::filesystem::path> modules;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (entry.is_regular_file() && extension == ".PDR") modules.push_back(entry.path());
  }
  std::sort(modules.begin(), modules.end());
  std::size_t loaded = 0;
  for (const auto& module : modules) {
    std::string reason;
    if (load_driver(module, reason)) {
      ++loaded;
    } else {
      errors.push_back(reason);
    }
  }
  return loaded;
}

void IoSupervisor::stop_driver(LoadedDriver& driver) {
  for (Dcb* dcb : driver.dcbs) {
    std::lock_guard lock(state_of(dcb).lock);
    AepDcbConfig unconfig{};
    unconfig.header.func = AEP_UNCONFIG_DCB;
    unconfig.dcb = dcb;
    send_event(driver, unconfig.header);
  }
  AepHeader uninitialize{};
  uninitialize.func = AEP_UNINITIALIZE;
  send_event(driver, uninitialize);
  vmm_.make_current();
  driver.ddb->control_proc(SYS_DYNAMIC_DEVICE_EXIT, nullptr);
  for (Dcb* dcb : driver.dcbs) delete_dcb(dcb);
  driver.dcbs.clear();
  ::dlclose(driver.module);
  driver.module = nullptr;
}

void IoSupervisor::stop() {
  while (!drivers_.empty()) {
    stop_driver(drivers_.back());
    drivers_.pop_back();
  }
  {
    std::lock_guard lock(dcbs_mutex_);
    dcbs_.clear();
    states_.clear();
    free_host_dcbs_.clear();
  }
  std::lock_guard lock(allocations_mutex_);
  for (void* memory : allocations_) std::free(memory);
  allocations_.clear();
}

Dcb* IoSupervisor::add_host_drive(const Dcb& description, IopRoutine request, char letter) {
  Dcb* dcb = nullptr;
  {
    std::lock_guard lock(dcbs_mutex_);
    if (!free_host_dcbs_.empty()) {
      dcb = free_host_dcbs_.back();
      free_host_dcbs_.pop_back();
    }
  }
  if (dcb == nullptr) dcb = new_dcb();
  DriveState* state = static_cast<DriveState*>(dcb->host_private);
  // A request that found a reused DCB by its old letter may be about to take its lock, and a
  // look-up by letter reads each DCB's link to its state.
  std::lock_guard drive_lock(state->lock);
  std::lock_guard lock(dcbs_mutex_);
  *dcb = description;
  dcb->host_private = state;
  dcb->physical_dcb = dcb;
  dcb->vrp = &state->vrp;
  dcb->device_flags |= DCB_DEV_PHYSICAL;
  IspInsertCalldown bottom{};
  bottom.dcb = dcb;
  bottom.request = request;
  state->calldown.push_back(bottom);
  state->letter = letter;
  return dcb;
}

void IoSupervisor::withdraw_letter(Dcb* dcb) { give_letter(dcb, 0); }

// The DCB is kept for the next drive: a request that found it by its letter just before may
// still take its lock, so its memory must stay.
void IoSupervisor::remove_host_drive(Dcb* dcb) {
  DriveState& state = state_of(dcb);
  std::lock_guard drive_lock(state.lock);
  withdraw_letter(dcb);
  state.calldown.clear();
  state.vrp = Vrp{};
  std::lock_guard lock(dcbs_mutex_);
  free_host_dcbs_.push_back(dcb);
}

Dcb* IoSupervisor::find_dcb_of_letter(char letter) const {
  for (const auto& dcb : dcbs_) {
    if (state_of(dcb.get()).letter == letter) return dcb.get();
  }
  return nullptr;
}

Dcb* IoSupervisor::dcb_of_letter(char letter) const {
  std::lock_guard lock(dcbs_mutex_);
  return find_dcb_of_letter(letter);
}

IoSupervisor::HeldDrive IoSupervisor::hold_drive_of_letter(char letter) const {
  for (;;) {
    Dcb* dcb = nullptr;
    std::unique_lock<DriveLock> drive_lock;
    {
      // A DCB given to a new drive is rewritten whole: its link to its state is read here.
      std::lock_guard lock(dcbs_mutex_);
      dcb = find_dcb_of_letter(letter);
      if (dcb == nullptr) return {};
      drive_lock = std::unique_lock(state_of(dcb).lock, std::defer_lock);
    }
    drive_lock.lock();
    // Between the look-up and the lock the drive may have lost the letter, and its DCB gone to
    // another letter's drive: the letter is looked up again.
    if (state_of(dcb).letter == letter) return {dcb, std::move(drive_lock)};
  }
}

void* IoSupervisor::allocate_zeroed(std::size_t size) {
  void* memory = std::calloc(1, size);
  if (memory == nullptr) return nullptr;
  std::lock_guard lock(allocations_mutex_);
  allocations_.push_back(memory);
  return memory;
}

bool IoSupervisor::release(void* memory) {
  std::lock_guard lock(allocations_mutex_);
  const auto found = std::find(allocations_.begin(), allocations_.end(), memory);
  if (found == allocations_.end()) return false;
  allocations_.erase(found);
  std::free(memory);
  return true;
}

void IoSupervisor::service(IspHeader* isp) {
  IoSupervisor& self = current();
  isp->result = ISP_FAILURE;
  switch (isp->func) {
    case ISP_CREATE_DCB: {
      auto* packet = reinterpret_cast<IspCreateDcb*>(isp);
      packet->dcb = packet->dcb_size > 0 ? self.allocate_zeroed(packet->dcb_size) : nullptr;
      if (packet->dcb != nullptr) isp->result = ISP_SUCCESS;
      break;
    }
    case ISP_CREATE_IOP: {
      auto* packet = reinterpret_cast<IspCreateIop*>(isp);
      const std::size_t size = std::max<std::size_t>(packet->iop_size, sizeof(Iop));
      void* memory = self.allocate_zeroed(size);
      packet->iop = memory != nullptr ? new (memory) Iop{} : nullptr;
      if (packet->iop != nullptr) isp->result = ISP_SUCCESS;
      break;
    }
    case ISP_DEALLOC_MEM: {
      auto* packet = reinterpret_cast<IspDeallocMem*>(isp);
      if (self.release(packet->memory)) isp->result = ISP_SUCCESS;
      break;
    }
    case ISP_INSERT_CALLDOWN: {
      auto* packet = reinterpret_cast<IspInsertCalldown*>(isp);
      if (packet->dcb == nullptr || packet->request == nullptr) break;
      std::lock_guard lock(state_of(packet->dcb).lock);
      state_of(packet->dcb).calldown.push_back(*packet);
      isp->result = ISP_SUCCESS;
      break;
    }
    case ISP_GET_DCB: {
      auto* packet = reinterpret_cast<IspGetDcb*>(isp);
      packet->dcb =
          packet->drive < 26 ? self.dcb_of_letter(static_cast<char>('A' + packet->drive)) : nullptr;
      if (packet->dcb != nullptr) isp->result = ISP_SUCCESS;
      break;
    }
    default:
      break;
  }
}

void IoSupervisor::io_criteria(Iop*) {
  // Requests reach the drivers unchanged: buffers are already where the drivers can use them.
}

void IoSupervisor::run_chain(Iop* iop) {
  DriveState& state = state_of(iop->physical_dcb);
  if (iop->ior.func == IOR_READ) {
    const std::shared_lock lock(state.lock);
    pass_down(state, iop);
  } else {
    const std::lock_guard lock(state.lock);
    pass_down(state, iop);
  }
}

void IoSupervisor::pass_down(DriveState& state, Iop* iop) {
  if (state.calldown.empty()) {
    iop->ior.status = IORS_NOT_SUPPORTED;
    return;
  }
  iop->calldown_position = &state.calldown.front();
  state.calldown.front().request(iop);
}

void IoSupervisor::internal_request(Iop* iop) {
  if (iop == nullptr || iop->physical_dcb == nullptr) return;
  current().run_chain(iop);
}

void IoSupervisor::note_completion(Iop*) {
  // Drivers complete before their routine returns; submit reads the status afterwards.
}

std::uint32_t IoSupervisor::submit(Dcb* dcb, Ior& ior) {
  Iop iop{};
  iop.physical_dcb = dcb;
  iop.original_dcb = dcb;
  iop.callbacks[0].routine = note_completion;
  iop.callback_ptr = &iop.callbacks[1];
  iop.ior = ior;
  iop.ior.status = IORS_NOT_SUPPORTED;
  run_chain(&iop);
  ior = iop.ior;
  return ior.status;
}

std::uint32_t IoSupervisor::device_io_control(const LoadedDriver& driver, DiocParams& params,
                                              std::optional<char> drive_letter) {
  const HeldDrive drive = drive_letter ? hold_drive_of_letter(*drive_letter) : HeldDrive{};
  return driver.ddb->control_proc(W32_DEVICEIOCONTROL, &params);
}

}  // namespace grelm::ios
