// Start and stop of the I/O supervisor host.
#include "ios/host.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "facts/registry_names.h"
#include "facts/unique_fd.h"
#include "ios/emulated_drives.h"
#include "ios/host_log.h"
#include "ios/mount_folder.h"
#include "ios/physical_drive.h"
#include "ios/reinsert.h"
#include "platform/cdrom_devices.h"
#include "platform/drive_letters.h"
#include "platform/drive_mounts.h"
#include "platform/nt_services.h"
#include "platform/registry.h"
#include "platform/system_root.h"
#include "platform/virtual_drive_letters.h"

namespace grelm::ios {
namespace {

constexpr char kFuseDevice[] = "/dev/fuse";

// Why the FUSE device, through which every drive is shown, cannot be used, and what mends it;
// libfuse itself would only say that it failed to open it.
std::optional<std::string> fuse_device_problem() {
  const UniqueFd device(::open(kFuseDevice, O_RDWR | O_CLOEXEC));
  if (device.valid()) return std::nullopt;
  const int cause = errno;
  std::string problem = std::string("cannot open ") + kFuseDevice + ": " + std::strerror(cause);
  if (cause == EACCES || cause == EPERM) {
    return problem + "; this user must be allowed to read and write it (Debian's fuse3 makes it " +
           "crw-rw-rw-; 'ls -l " + kFuseDevice + "' shows what it is here, and 'sudo chmod 0666 " +
           kFuseDevice + "' allows it until the next start of the machine)";
  }
  if (cause == ENOENT || cause == ENODEV || cause == ENXIO) {
    return problem + "; the kernel's FUSE module is missing: 'sudo modprobe fuse' loads it, " +
           "and the fuse3 package sets it up";
  }
  return problem;
}

// Builds the host in start() and takes it down in stop(). Drivers loaded into the supervisor ask
// next_letter() for drive letters, each resulting drive gets a DriveMedium and a FuseDrive mount,
// and device servers then pass client requests to the control object, which tells the mounts about
// disc changes. The mounts, media, control object and supervisor lean on one another, so they are
// made in one order and released in a fixed one. A start() that fails midway leaves what it made
// in the members, where stop() or the destructor clears it.
constexpr char kDriverName[8] = {'G', 'R', 'E', 'L', 'M', '9', '8', ' '};
// Per served device: an NT host serves two devices and so runs eight threads.
constexpr std::size_t kServerThreads = 4;

std::filesystem::path iosubsys_folder() {
  return platform::system_root() / "WINDOWS" / "SYSTEM" / "IOSUBSYS";
}

// The NT driver the service GRELMNT starts. The host plays GRELMNT with the same drive logic as
// the 9x port driver, so the file it ships as is that module.
std::filesystem::path nt_driver_file() {
  return platform::system_root() / "WINDOWS" / "SYSTEM32" / "DRIVERS" / "GRELMNT.SYS";
}

// The letters "AssignedDL" lists, as the NT driver takes them at system start.
std::vector<char> assigned_letters() {
  std::vector<char> letters;
  const auto key =
      platform::RegistryKey::open(platform::Hive::LocalMachine, platform::kNtDriverParametersKey);
  const auto value = key ? key->query_string(platform::kAssignedLettersValue) : std::nullopt;
  if (!value) return letters;
  for (char c : *value) {
    // Characters that name no drive are skipped and the order is kept, because next_letter() hands
    // the letters out by position.
    const auto letter = platform::DriveLetter::from_char(c);
    if (letter) letters.push_back(letter->upper());
  }
  return letters;
}

}  // namespace

Host::Host() = default;

Host::~Host() { stop(); }

std::filesystem::path Host::mount_point_of(char letter) {
  return platform::system_root() / "drives" / std::string(1, letter);
}

bool Host::take_instance_lock(std::string& error) {
  const std::filesystem::path path = platform::system_root() / "grelm-ios.lock";
  instance_lock_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!instance_lock_.valid()) {
    error = "cannot open its instance lock " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(instance_lock_.get(), LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another I/O supervisor host is already running for " +
                                       platform::system_root().string()
                                 : "cannot lock " + path.string() + ": " + std::strerror(errno);
    instance_lock_ = UniqueFd(-1);
    return false;
  }
  return true;
}

char Host::next_letter() {
  char letter = 0;
  if (platform_ == platform::PlatformId::WindowsNt) {
    if (given_letters_.size() < nt_letters_.size()) letter = nt_letters_[given_letters_.size()];
  } else {
    for (const platform::DriveLetter free :
         platform::free_drive_letters(platform::DriveLetter::kCount)) {
      if (std::find(given_letters_.begin(), given_letters_.end(), free.upper()) ==
          given_letters_.end()) {
        letter = free.upper();
        break;
      }
    }
  }
  if (letter == 0) return 0;
  const auto drive = platform::DriveLetter::from_char(letter);
  if (!drive) return 0;
  if (!platform::publish_virtual_drive(*drive, mount_point_of(letter))) {
    const int error = errno;
    const auto entry = platform::drive_letter_table()[drive->index()];
    // A letter another drive holds is not this drive's; a letter the registry cannot store is a
    // drive no program finds, and the host does not run without it.
    if (!entry || entry->kind == platform::DriveKind::VirtualCdrom) {
      unpublished_ =
          std::string("cannot publish virtual drive ") + letter + ": the registry hive " +
          platform::hive_path(platform::system_root(), platform::Hive::LocalMachine).string() +
          " cannot be written: " + std::strerror(error);
    }
    return 0;
  }
  given_letters_.push_back(letter);
  return letter;
}

void Host::add_physical_drives() {
  const platform::DriveLetterTable table = platform::drive_letter_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& entry = table[i];
    if (!entry) continue;
    const platform::DriveLetter letter = platform::DriveLetter::from_index(i);
    if (entry->kind != platform::DriveKind::PhysicalCdrom) continue;
    auto dcb = physical_drive_dcb(entry->target);
    if (!dcb) continue;
    // The supervisor's DCB is kept, not the local one, because mount_host_drives() and stop() work
    // on the drive through it.
    physical_dcbs_.push_back(
        supervisor_->add_host_drive(*dcb, physical_drive_request, letter.upper()));
  }
}

// Unlike a virtual drive, a host drive that cannot be mounted is only logged, and the start goes
// on.
void Host::mount_host_drives() {
  const platform::DriveLetterTable table = platform::drive_letter_table();
  std::vector<Dcb*> drives;
  for (Dcb* dcb : physical_dcbs_) {
    const char letter = IoSupervisor::state_of(dcb).letter;
    // The letter was taken from a valid table index in add_physical_drives(), so from_char() has a
    // value here. The table is read afresh, and a drive that has left it since is passed over.
    const auto& entry = table[platform::DriveLetter::from_char(letter)->index()];
    // A disc the system mounted already is shown by the system.
    if (entry && !platform::mount_point_of(entry->target)) drives.push_back(dcb);
  }
  for (Dcb* dcb : drives) {
    const auto letter = *platform::DriveLetter::from_char(IoSupervisor::state_of(dcb).letter);
    auto medium = std::make_unique<DriveMedium>(*supervisor_, dcb, nullptr);
    auto mount = std::make_unique<FuseDrive>(*medium, mount_point_of(letter.upper()));
    std::string error;
    if (!mount->start(error)) {
      host_log(std::string("cannot mount CD-ROM drive ") + letter.upper() + ": " + error);
    } else if (platform::publish_drive_mount(letter, mount->mount_point())) {
      mounted_letters_.push_back(letter.upper());
      mounts_.push_back(std::move(mount));
    }
    // Moving the pointer leaves the medium where it is, so the mount's reference to it stays good.
    // It is kept even when the mount failed.
    media_.push_back(std::move(medium));
  }
}

bool Host::serve(std::string_view device_name, platform::DeviceRequestHandler handler,
                 std::string& error) {
  std::error_code code;
  auto server = platform::DeviceServer::open(device_name, std::move(handler), code);
  if (!server) {
    error = "cannot serve " + std::string(device_name) + ": " + code.message();
    return false;
  }
  for (std::size_t i = 0; i < kServerThreads; ++i) {
    // The thread holds a bare pointer. Moving the owner into servers_ does not move the server,
    // and stop() joins the threads before it clears servers_.
    server_threads_.emplace_back([s = server.get()] { s->serve(); });
  }
  servers_.push_back(std::move(server));
  return true;
}

bool Host::mount_virtual_drives(std::string& error) {
  for (const LoadedDriver& driver : supervisor_->drivers()) {
    if (std::memcmp(driver.ddb->name, kDriverName, sizeof(kDriverName)) != 0) continue;
    if (const auto problem = driver.dcbs.empty() ? std::nullopt : fuse_device_problem()) {
      error = "cannot show the virtual drives: " + *problem;
      return false;
    }
    for (Dcb* dcb : driver.dcbs) {
      const char letter = IoSupervisor::state_of(dcb).letter;
      auto medium = std::make_unique<DriveMedium>(*supervisor_, dcb, control_.get());
      auto mount = std::make_unique<FuseDrive>(*medium, mount_point_of(letter));
      media_.push_back(std::move(medium));
      std::string reason;
      if (!mount->start(reason)) {
        error = std::string("cannot mount virtual drive ") + letter + ": " + reason;
        return false;
      }
      mounts_.push_back(std::move(mount));
    }
  }
  return true;
}

// Called with the instance lock held, so no other host that holds this root's lock is serving
// these folders. FuseDrive::start() refuses a folder that still has a mount on it, so leftovers
// must go first. If the folder cannot be opened, the iterator is at its end and nothing is done.
void Host::clear_dead_mounts() {
  std::error_code error;
  const std::filesystem::path folder = platform::system_root() / "drives";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const int detached = detach_dead_mounts(entry.path());
    if (detached > 0) {
      host_log("detached " + std::to_string(detached) + " dead mount" + (detached == 1 ? "" : "s") +
               " a stopped host left on " + entry.path().string());
    }
  }
}

void Host::remove_unused_drive_folders() {
  std::error_code error;
  std::vector<std::filesystem::path> folders;
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::system_root() / "drives", error)) {
    folders.push_back(entry.path());
  }
  for (const auto& folder : folders) remove_unused_folder(folder);
}

// A driver that does not load is logged and does not stop the host. without_driver_ is set only
// when no GRELM98 driver is among those loaded, and summary() then reports it instead of the
// drives.
void Host::load_port_drivers() {
  std::vector<std::string> failures;
  std::filesystem::path looked_in;
  if (platform_ == platform::PlatformId::WindowsNt) {
    looked_in = nt_driver_file();
    std::string failure;
    if (!platform::service_exists(platform::kNtServiceName)) {
      failures.push_back(std::string("the service ") + platform::kNtServiceName +
                         " is not installed");
    } else if (!supervisor_->load_driver(nt_driver_file(), failure)) {
      failures.push_back(failure);
    }
  } else {
    looked_in = iosubsys_folder();
    supervisor_->load_drivers_in(iosubsys_folder(), failures);
  }
  const bool found = std::any_of(
      supervisor_->drivers().begin(), supervisor_->drivers().end(), [](const LoadedDriver& driver) {
        return std::memcmp(driver.ddb->name, kDriverName, sizeof(kDriverName)) == 0;
      });
  for (const std::string& failure : failures) host_log("driver not loaded: " + failure);
  if (!found) {
    without_driver_ = "no GRELM98 driver could be started from " + looked_in.string() +
                      (failures.empty() ? " (none is installed; grelm install installs it)" : "");
  }
}

std::string Host::summary() const {
  std::string text;
  if (!without_driver_.empty()) {
    text = "no virtual drives: " + without_driver_;
  } else {
    text = "virtual drives";
    for (const auto& mount : mounts_) {
      // mounted_letters_ holds the physical drives' letters, so what remains are the virtual ones.
      if (std::find(mounted_letters_.begin(), mounted_letters_.end(), mount->letter()) ==
          mounted_letters_.end()) {
        text += std::string(" ") + mount->letter() + ":";
      }
    }
  }
  return text;
}

bool Host::start(std::string& error) {
  if (platform::ensure_system_root(platform::system_root())) {
    error = "cannot create the system root " + platform::system_root().string();
    return false;
  }
  if (!take_instance_lock(error)) return false;
  clear_dead_mounts();
  platform_ = platform::detect_platform_id();
  // Letters a host that died left behind are free again.
  platform::unpublish_virtual_drives();

  supervisor_ = std::make_unique<IoSupervisor>([this] { return next_letter(); });
  if (platform_ == platform::PlatformId::WindowsNt) {
    // On NT the drives are the letters of "AssignedDL", as many as it lists.
    nt_letters_ = assigned_letters();
    supervisor_->vmm().override_dword(platform::kDriverSettingsKey, platform::kDrivesWantedValue,
                                      static_cast<std::uint32_t>(nt_letters_.size()));
  }
  add_physical_drives();
  load_port_drivers();
  if (!unpublished_.empty()) {
    error = unpublished_;
    return false;
  }

  const LoadedDriver* grelm98 = nullptr;
  for (const LoadedDriver& driver : supervisor_->drivers()) {
    if (std::memcmp(driver.ddb->name, kDriverName, sizeof(kDriverName)) == 0) grelm98 = &driver;
  }
  if (grelm98 != nullptr) {
    control_ = std::make_unique<ControlDevices>(*supervisor_, *grelm98, [this](char letter) {
      for (const auto& mount : mounts_) {
        std::string reason;
        if (mount->letter() == letter && !mount->medium_changed(reason)) {
          host_log(std::string("drive ") + letter +
                   ": cannot be mounted again after its disc changed: " + reason);
        }
      }
      // What the old disc's mount took goes back to the system, not kept for the next disc.
      malloc_trim(0);
    });
  }
  // The mounts exist before the first request can announce a change to them.
  if (!mount_virtual_drives(error)) return false;
  mount_host_drives();
  // Before the attached discs are watched for, whose mounts make their folders again.
  remove_unused_drive_folders();
  emulated_drives_ = std::make_unique<EmulatedDrives>(
      *supervisor_, [](char letter) { return mount_point_of(letter); });
  emulated_drives_->start();
  if (control_ != nullptr) {
    ControlDevices* control = control_.get();
    // Before any client is served, so that the drives hold their discs when the first one asks.
    reinsert_remembered_images(*control, given_letters_);
    if (!serve(
            drives::kWin9xDeviceName,
            [control](std::uint32_t code, std::span<const std::uint8_t> input,
                      std::span<std::uint8_t> output) {
              return control->grelm98_request(code, input, output);
            },
            error)) {
      return false;
    }
    if (platform_ == platform::PlatformId::WindowsNt &&
        !serve(
            drives::kNtDeviceName,
            [control](std::uint32_t code, std::span<const std::uint8_t>,
                      std::span<std::uint8_t> output) {
              return control->grelmcd_request(code, output);
            },
            error)) {
      return false;
    }
  }
  return true;
}

// Requests end first, so that none reaches a mount or the control object while it is torn down.
// Can be called after a failed start or a second time: the lists are then empty or partly filled,
// and the supervisor is checked for null.
void Host::stop() {
  for (auto& server : servers_) server->stop();
  for (auto& thread : server_threads_) thread.join();
  server_threads_.clear();
  servers_.clear();
  emulated_drives_.reset();
  for (const auto& mount : mounts_) {
    // Stopped here rather than by the destructor because the result tells whether the drive was in
    // use. The destructor's own stop() then finds no session and does nothing.
    if (mount->stop()) {
      host_log(std::string("drive ") + mount->letter() + ": is in use (" +
               mount->mount_point().string() + "); detached, it goes when its last user leaves");
    }
  }
  // Mounts go before the media they refer to, and media before the control object and supervisor
  // they were given.
  mounts_.clear();
  media_.clear();
  control_.reset();
  if (supervisor_) {
    supervisor_->stop();
    // Done after the supervisor has stopped but before it is released, as the DCBs came from it.
    for (Dcb* dcb : physical_dcbs_) close_physical_drive(*dcb);
  }
  physical_dcbs_.clear();
  for (char letter : mounted_letters_) {
    platform::unpublish_drive_mount(*platform::DriveLetter::from_char(letter));
  }
  mounted_letters_.clear();
  supervisor_.reset();
  for (char letter : given_letters_) {
    if (const auto drive = platform::DriveLetter::from_char(letter)) {
      platform::unpublish_virtual_drive(*drive);
    }
  }
  given_letters_.clear();
  // Released last, so that another host cannot start on this root while letters and mounts are
  // still being withdrawn.
  instance_lock_ = UniqueFd(-1);
}

}  // namespace grelm::ios
