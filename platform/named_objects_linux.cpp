// Named objects on POSIX shared memory with open-file-description locks: byte 0 of the object
// is the gate, byte 1 the users' lock. The kernel drops a process's locks when it dies.
//
// /dev/shm is open to every user, so a name may be taken before we come: an object is made
// exclusively with mode 0600, and one that exists already is used only when it is this user's
// with that mode. Anything else is refused at once, before any of its locks is waited on.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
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

std::string object_path(const std::string& name) { return "/dev/shm" + name; }

// Whether `fd` is still the object that `name` names, not one a last closer removed.
bool still_named(int fd, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  const std::string path = object_path(name);
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

// Why an object someone else may have made is not ours to use; empty when it is.
std::string foreign_object_reason(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return "it is not a shared-memory object";
  if (status.st_uid != ::geteuid()) {
    return "it belongs to user " + std::to_string(status.st_uid) + ", not to user " +
           std::to_string(::geteuid());
  }
  const auto mode = static_cast<unsigned>(status.st_mode & 07777);
  if (mode != 0600) {
    char text[64];
    std::snprintf(text, sizeof text, "its mode is %04o, not 0600", mode);
    return text;
  }
  return {};
}

void report_refusal(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "grelm: refused the named object %s: %s; remove it to go on\n",
               object_path(name).c_str(), reason.c_str());
}

// Opens the object `name`: a new one of ours, or an existing one that passes the check above.
// Invalid when refused (reported), when it vanished meanwhile or when the system fails.
UniqueFd open_private_object(const std::string& name, bool& vanished) {
  vanished = false;
  UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.valid()) {
    // The mode is exact whatever the umask.
    if (::fchmod(fd.get(), 0600) != 0) {
      ::shm_unlink(name.c_str());
      return UniqueFd();
    }
    return fd;
  }
  if (errno != EEXIST) return UniqueFd();
  fd = UniqueFd(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
  struct stat status {};
  if (!fd.valid()) {
    vanished = errno == ENOENT;
    if (errno == EACCES && ::stat(object_path(name).c_str(), &status) == 0) {
      report_refusal(name, foreign_object_reason(status));
    }
    return UniqueFd();
  }
  if (::fstat(fd.get(), &status) != 0) return UniqueFd();
  const std::string reason = foreign_object_reason(status);
  if (!reason.empty()) {
    report_refusal(name, reason);
    errno = EACCES;
    return UniqueFd();
  }
  return fd;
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
                                               const SetUp& set_up, bool& fresh) {
  const std::string object = shared_object_name(name);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool vanished = false;
    UniqueFd fd = open_private_object(object, vanished);
    if (vanished) continue;  // removed by its last user meanwhile: make it anew
    if (!fd.valid() || !lock_byte(fd.get(), kGateByte, F_WRLCK, true)) return std::nullopt;
    if (!still_named(fd.get(), object)) continue;  // removed meanwhile: open the new one
    fresh = lock_byte(fd.get(), kUsersByte, F_WRLCK, false);
    // What processes that are gone left goes with them; the set-up is done before the gate
    // opens, so no other opener uses the bytes half set up.
    const bool ready = (!fresh || (::ftruncate(fd.get(), 0) == 0 &&
                                   ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 &&
                                   (!set_up || set_up(fd.get())))) &&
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
