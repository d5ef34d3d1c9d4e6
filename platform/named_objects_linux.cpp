// Named objects on POSIX shared memory with open-file-description locks: byte 0 of the object
// is the gate, byte 1 the users' lock. The kernel drops a process's locks when it dies.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/named_objects.h"
#include "platform/system_root.h"

namespace grelm::platform {
namespace {

constexpr off_t kGateByte = 0;
constexpr off_t kUsersByte = 1;
constexpr int kOpenAttempts = 100;

// FNV-1a: names must be short and free of slashes, the root path is neither.
std::uint64_t name_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

bool lock_byte(int fd, off_t byte, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `fd` is still the object that `name` names, not one a last closer removed.
bool still_named(int fd, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  const std::string path = "/dev/shm" + name;
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

}  // namespace

std::string shared_object_name(std::string_view name) {
  char scope[48];
  std::snprintf(scope, sizeof scope, "/grelm.%u.%016llx.", static_cast<unsigned>(::getuid()),
                static_cast<unsigned long long>(name_hash(system_root().string())));
  std::string result = scope;
  for (const char c : name) result.push_back(c == '/' ? '_' : c);
  return result;
}

std::optional<SharedObject> SharedObject::open(std::string_view name, std::size_t size,
                                               bool& fresh) {
  const std::string object = shared_object_name(name);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    UniqueFd fd(::shm_open(object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid() || !lock_byte(fd.get(), kGateByte, F_WRLCK, true)) return std::nullopt;
    if (!still_named(fd.get(), object)) continue;  // removed meanwhile: open the new one
    fresh = lock_byte(fd.get(), kUsersByte, F_WRLCK, false);
    const bool ready = (!fresh || ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0) &&
                       lock_byte(fd.get(), kUsersByte, F_RDLCK, true);
    lock_byte(fd.get(), kGateByte, F_UNLCK, false);
    if (!ready) return std::nullopt;
    return SharedObject(std::move(fd), object, static_cast<int>(::getpid()));
  }
  return std::nullopt;
}

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::move(other.fd_);
    name_ = std::move(other.name_);
    opener_ = other.opener_;
  }
  return *this;
}

SharedObject::~SharedObject() { close(); }

void SharedObject::close() {
  if (!fd_.valid()) return;
  // The last user removes the name; an opener waiting at the gate then makes a new object.
  if (opener_ == static_cast<int>(::getpid()) && lock_byte(fd_.get(), kGateByte, F_WRLCK, true) &&
      lock_byte(fd_.get(), kUsersByte, F_WRLCK, false) && still_named(fd_.get(), name_)) {
    ::shm_unlink(name_.c_str());
  }
  fd_.reset();
}

}  // namespace grelm::platform
