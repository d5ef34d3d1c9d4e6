// Named mutexes as CreateMutex gives them: recursive, shared by every process that opens the
// same name, waited for with a time limit. A holder that dies gives the mutex up.
#pragma once

#include <pthread.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/named_objects.h"

namespace grelm::platform {

class NamedMutex {
 public:
  // Creates the mutex or opens the existing one; nothing when the system refuses.
  static std::optional<NamedMutex> open(std::string_view name);

  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  // True once the calling thread holds the mutex (again, if it held it already). The object must
  // outlive every hold, so that a holder that dies is seen as such.
  bool lock_for(std::chrono::milliseconds wait);
  void unlock();

 private:
  NamedMutex(SharedObject object, pthread_mutex_t* mutex)
      : object_(std::move(object)), mutex_(mutex) {}
  void unmap();

  SharedObject object_;
  pthread_mutex_t* mutex_ = nullptr;
};

}  // namespace grelm::platform
