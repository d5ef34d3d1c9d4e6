// Machine-wide named objects (named mutexes, shared sections) as Windows keeps them: visible to
// every process of this user that plays the same system root, alive while some live process
// has them open, and gone with the last one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "facts/unique_fd.h"

namespace grelm::platform {

// One open named object: a POSIX shared-memory object of a fixed size. Each opener holds a
// shared lock on it for as long as it is open; opening and closing take a short exclusive
// gate lock, so that an opener that finds no other user knows the bytes are its to set up, and a
// closer that finds no other user removes the name.
class SharedObject {
 public:
  // `fresh` tells that no live process had the object open. Such an object is cleared to zero
  // and handed to `set_up` (its descriptor) while the gate is still held, so no other opener
  // sees it before it is set up; a failed set-up fails the open. Nothing when the system
  // refuses.
  using SetUp = std::function<bool(int fd)>;
  static std::optional<SharedObject> open(std::string_view name, std::size_t size,
                                          const SetUp& set_up, bool& fresh);

  SharedObject(SharedObject&& other) noexcept = default;
  SharedObject& operator=(SharedObject&& other) noexcept;
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;
  ~SharedObject();

  int fd() const { return fd_.get(); }

 private:
  SharedObject(UniqueFd fd, std::string name, int opener)
      : fd_(std::move(fd)), name_(std::move(name)), opener_(opener) {}
  void close();

  UniqueFd fd_;
  std::string name_;
  // The process that opened it. A forked child shares the opener's locks, so only the opener
  // may judge whether it is the last user.
  int opener_ = 0;
};

// The POSIX shared-memory name of the object `name` for the current system root.
std::string shared_object_name(std::string_view name);

}  // namespace grelm::platform
