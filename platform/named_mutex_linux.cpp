// Named mutexes: a robust, recursive, process-shared pthread mutex in a named object, set up by
// the opener that finds no other user.
#include <sys/mman.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

#include "platform/named_mutex.h"

namespace grelm::platform {
namespace {

bool initialise(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  const bool set = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                   pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                   pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                   pthread_mutex_init(mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return set;
}

}  // namespace

std::optional<NamedMutex> NamedMutex::open(std::string_view name) {
  // Nobody else has it open, so nobody holds it: a mutex left by dead processes starts anew.
  const auto set_up = [](int fd) {
    void* memory =
        ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return false;
    const bool initialised = initialise(static_cast<pthread_mutex_t*>(memory));
    ::munmap(memory, sizeof(pthread_mutex_t));
    return initialised;
  };
  bool fresh = false;
  std::optional<SharedObject> object =
      SharedObject::open(std::string(name) + ".mutex", sizeof(pthread_mutex_t), set_up, fresh);
  if (!object) return std::nullopt;
  void* memory =
      ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, object->fd(), 0);
  if (memory == MAP_FAILED) return std::nullopt;
  return NamedMutex(std::move(*object), static_cast<pthread_mutex_t*>(memory));
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : object_(std::move(other.object_)), mutex_(std::exchange(other.mutex_, nullptr)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    unmap();
    object_ = std::move(other.object_);
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

NamedMutex::~NamedMutex() { unmap(); }

void NamedMutex::unmap() {
  if (mutex_ != nullptr) ::munmap(mutex_, sizeof(pthread_mutex_t));
  mutex_ = nullptr;
}

bool NamedMutex::lock_for(std::chrono::milliseconds wait) {
  timespec deadline{};
  ::clock_gettime(CLOCK_REALTIME, &deadline);
  const long long nanoseconds = deadline.tv_nsec + (wait.count() % 1000) * 1000000ll;
  deadline.tv_sec += static_cast<time_t>(wait.count() / 1000 + nanoseconds / 1000000000ll);
  deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000ll);
  const int result = pthread_mutex_timedlock(mutex_, &deadline);
  if (result == EOWNERDEAD) {
    // The holder died; what it guarded is checked by its own users, the mutex goes on.
    return pthread_mutex_consistent(mutex_) == 0;
  }
  return result == 0;
}

void NamedMutex::unlock() { pthread_mutex_unlock(mutex_); }

}  // namespace grelm::platform
