// VMM services over the host: registry through the platform registry, pages through mmap,
// ring-0 file I/O through POSIX descriptors.
#include "ios/vmm_services.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "facts/byte_order.h"
#include "facts/read_fully.h"
#include "platform/registry.h"
#include "platform/regular_file.h"

namespace grelm::ios {
namespace {

constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorNotSupported = 50;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorFileTooLarge = 223;

// The table holds plain function pointers with no object argument, so this pointer is how they
// reach their state.
VmmServices* g_current = nullptr;

}  // namespace

VmmServices::VmmServices() {
  table_.reg_open_key = reg_open_key;
  table_.reg_query_value_ex = reg_query_value_ex;
  table_.reg_close_key = reg_close_key;
  table_.page_allocate = page_allocate;
  table_.page_free = page_free;
  table_.ring0_file_io = ring0_file_io;
}

// Frees the page blocks a driver never gave back. g_current is cleared only if it still points
// here, so destroying an older object leaves a newer current one in place.
VmmServices::~VmmServices() {
  for (const auto& [memory, size] : pages_) ::munmap(memory, size);
  if (g_current == this) g_current = nullptr;
}

void VmmServices::make_current() { g_current = this; }

// Dereferences without a check, so an object must have been made current first.
VmmServices& VmmServices::current() { return *g_current; }

std::size_t VmmServices::open_files() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

VmmServices::HandedFile VmmServices::hand_over(std::vector<Handed> files) {
  std::lock_guard lock(mutex_);
  handed_[std::this_thread::get_id()] = std::move(files);
  return HandedFile(*this);
}

VmmServices::HandedFile::~HandedFile() {
  std::lock_guard lock(vmm_.mutex_);
  vmm_.handed_.erase(std::this_thread::get_id());
}

std::optional<UniqueFd> VmmServices::take_handed_file(const char* path) {
  std::lock_guard lock(mutex_);
  const auto found = handed_.find(std::this_thread::get_id());
  if (found == handed_.end()) return std::nullopt;
  for (Handed& handed : found->second) {
    if (handed.path == path) return std::move(handed.file);
  }
  return UniqueFd();
}

void VmmServices::override_dword(std::string key, std::string name, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  overrides_.push_back({std::move(key), std::move(name), value});
}

// Takes no lock itself. The caller must hold mutex_ and finish with the returned pointer before
// releasing it, because a later override_dword() may move the vector's elements.
const VmmServices::Override* VmmServices::override_of(std::string_view key,
                                                      std::string_view name) const {
  for (const Override& o : overrides_) {
    if (platform::registry_names_equal(o.key, key) &&
        platform::registry_names_equal(o.name, name)) {
      return &o;
    }
  }
  return nullptr;
}

// Gives out a handle that stands only for the subkey's path. The host key is opened just to prove
// that it exists and is opened again for each query.
std::uint32_t VmmServices::reg_open_key(VmmHkey key, const char* subkey, VmmHkey* opened) {
  if (key != VMM_HKEY_LOCAL_MACHINE || subkey == nullptr || opened == nullptr) {
    return VMM_ERROR_FILE_NOT_FOUND;
  }
  VmmServices& self = current();
  std::lock_guard lock(self.mutex_);
  // One override under this key is enough to make it open, even when the host registry lacks it;
  // the value name plays no part yet.
  const bool overridden = std::any_of(
      self.overrides_.begin(), self.overrides_.end(),
      [subkey](const Override& o) { return platform::registry_names_equal(o.key, subkey); });
  if (!overridden && !platform::RegistryKey::open(platform::Hive::LocalMachine, subkey)) {
    return VMM_ERROR_FILE_NOT_FOUND;
  }
  *opened = self.next_key_++;
  self.keys_[*opened] = subkey;
  return VMM_ERROR_SUCCESS;
}

// Looks for an override first, then asks the host registry. In both cases a null data pointer with
// a size asks only for the length, and a buffer that is too small gets no bytes but learns the
// size: a 10-byte value with *size 4 sets *size to 10 and returns VMM_ERROR_MORE_DATA.
std::uint32_t VmmServices::reg_query_value_ex(VmmHkey key, const char* name, std::uint32_t* type,
                                              void* data, std::uint32_t* size) {
  VmmServices& self = current();
  std::string path;
  {
    std::lock_guard lock(self.mutex_);
    const auto found = self.keys_.find(key);
    if (found == self.keys_.end()) return kErrorInvalidHandle;
    // The path is copied so that the host lookup below can run after the lock is released, when
    // another thread may close the key.
    path = found->second;
    // A null name is looked up as the empty name, here and in the host registry.
    if (const Override* o = self.override_of(path, name != nullptr ? name : "")) {
      if (type != nullptr) *type = VMM_REG_DWORD;
      if (size == nullptr) return VMM_ERROR_SUCCESS;
      const bool fits = data != nullptr && *size >= 4;
      if (fits) store_le32(static_cast<std::uint8_t*>(data), o->value);
      *size = 4;
      if (!fits && data != nullptr) return VMM_ERROR_MORE_DATA;
      return VMM_ERROR_SUCCESS;
    }
  }
  // A key that exists only through an override fails to open here, so its other values are
  // reported as not found.
  const auto opened = platform::RegistryKey::open(platform::Hive::LocalMachine, path);
  const auto value = opened ? opened->query_value(name != nullptr ? name : "") : std::nullopt;
  if (!value) return VMM_ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  if (size == nullptr) return VMM_ERROR_SUCCESS;
  const auto needed = static_cast<std::uint32_t>(value->data.size());
  const bool fits = data != nullptr && *size >= needed;
  if (fits) std::memcpy(data, value->data.data(), needed);
  *size = needed;
  if (!fits && data != nullptr) return VMM_ERROR_MORE_DATA;
  return VMM_ERROR_SUCCESS;
}

std::uint32_t VmmServices::reg_close_key(VmmHkey key) {
  VmmServices& self = current();
  std::lock_guard lock(self.mutex_);
  if (self.keys_.erase(key) != 1) return kErrorInvalidHandle;
  return VMM_ERROR_SUCCESS;
}

// Maps whole pages and records their size, which page_free() needs later. The second and third
// arguments are ignored.
void* VmmServices::page_allocate(std::uint32_t pages, std::uint32_t, std::uint32_t) {
  // Anonymous mappings come zeroed, and the host never pages a driver's memory out from under
  // a request, which is what locking asks for.
  const std::size_t size = std::size_t{pages} * VMM_PAGE_SIZE;
  if (size == 0) return nullptr;
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  VmmServices& self = current();
  std::lock_guard lock(self.mutex_);
  self.pages_[memory] = size;
  return memory;
}

// Unmaps only addresses found in pages_, so null, an unknown pointer or a second free does
// nothing.
void VmmServices::page_free(void* memory) {
  VmmServices& self = current();
  std::lock_guard lock(self.mutex_);
  const auto found = self.pages_.find(memory);
  if (found == self.pages_.end()) return;
  ::munmap(found->first, found->second);
  self.pages_.erase(found);
}

std::uint32_t VmmServices::ring0_file_io(std::uint32_t function, R0FileIo* io) {
  if (io == nullptr) return kErrorInvalidParameter;
  VmmServices& self = current();
  switch (function) {
    case R0_OPENCREATFILE:
      io->error = self.open_file(*io);
      break;
    case R0_READFILE:
      io->error = self.read_file(*io);
      break;
    case R0_CLOSEFILE:
      io->error = self.close_file(*io);
      break;
    case R0_GETFILESIZE:
      io->error = self.file_size(*io);
      break;
    default:
      io->error = kErrorNotSupported;
      break;
  }
  return io->error;
}

std::uint32_t VmmServices::open_file(R0FileIo& io) {
  // Only opening existing regular files read-only is offered: drivers read images, nothing else,
  // and a FIFO in an image's place must not hold the drive.
  if (io.path == nullptr || io.action != R0_ACTION_OPEN_EXISTING || io.mode != 0) {
    return kErrorInvalidParameter;
  }
  std::optional<UniqueFd> handed = take_handed_file(io.path);
  if (handed && !handed->valid()) return kErrorAccessDenied;
  UniqueFd file = handed ? std::move(*handed) : UniqueFd(platform::open_regular_file(io.path));
  if (!file.valid()) return static_cast<std::uint32_t>(errno);
  std::lock_guard lock(mutex_);
  io.handle = next_file_++;
  if (next_file_ == 0) next_file_ = 1;
  files_[io.handle] = std::move(file);
  return 0;
}

// Reads at the position given in the request, so no file offset is kept between calls. The lock
// covers only the handle lookup, which lets other calls proceed during the read.
std::uint32_t VmmServices::read_file(R0FileIo& io) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(io.handle);
    if (found == files_.end()) return kErrorInvalidHandle;
    fd = found->second.get();
  }
  const ReadResult read =
      pread_fully(fd, io.position, {static_cast<std::uint8_t*>(io.buffer), io.count});
  // A read that stops early without an error still succeeds, and count tells how many bytes
  // arrived: 2048 wanted with 500 left gives count 500 and result 0.
  io.count = read.stop == ReadStop::Error ? 0 : static_cast<std::uint32_t>(read.count);
  return read.stop == ReadStop::Error ? static_cast<std::uint32_t>(read.error) : 0;
}

std::uint32_t VmmServices::close_file(R0FileIo& io) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(io.handle);
  if (found == files_.end()) return kErrorInvalidHandle;
  // Erasing the entry destroys the UniqueFd that owns the descriptor.
  files_.erase(found);
  return 0;
}

std::uint32_t VmmServices::file_size(R0FileIo& io) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(io.handle);
  if (found == files_.end()) return kErrorInvalidHandle;
  struct stat status {};
  if (::fstat(found->second.get(), &status) != 0) return static_cast<std::uint32_t>(errno);
  // The ring-0 services count in 32 bits: a larger file cannot be told.
  if (static_cast<std::uint64_t>(status.st_size) > UINT32_MAX) return kErrorFileTooLarge;
  io.count = static_cast<std::uint32_t>(status.st_size);
  return 0;
}

}  // namespace grelm::ios
