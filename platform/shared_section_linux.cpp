// Shared sections: the bytes of a named object, cleared when the opener finds no other user.
#include <sys/mman.h>

#include <string>
#include <utility>

#include "platform/shared_section.h"

namespace grelm::platform {

// Maps a named shared object into memory and owns the mapping together with the object behind it.
// open() gets the object from SharedObject and maps it shared, so a write reaches each process
// that maps the same object. A moved-from section is left with a null pointer and size 0, and
// unmap() skips null, so each mapping is released once.
std::optional<SharedSection> SharedSection::open(std::string_view name, std::size_t size,
                                                 bool& existed) {
  bool fresh = false;
  std::optional<SharedObject> object =
      SharedObject::open(std::string(name) + ".section", size, nullptr, fresh);
  if (!object) return std::nullopt;
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, object->fd(), 0);
  if (memory == MAP_FAILED) return std::nullopt;
  // Written only on success; a failed open leaves the caller's flag as it was.
  existed = !fresh;
  return SharedSection(std::move(*object), static_cast<std::uint8_t*>(memory), size);
}

SharedSection::SharedSection(SharedSection&& other) noexcept
    : object_(std::move(other.object_)),
      memory_(std::exchange(other.memory_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SharedSection& SharedSection::operator=(SharedSection&& other) noexcept {
  if (this != &other) {
    // The old mapping must go while memory_ and size_ still describe it.
    unmap();
    object_ = std::move(other.object_);
    memory_ = std::exchange(other.memory_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SharedSection::~SharedSection() { unmap(); }

void SharedSection::unmap() {
  if (memory_ != nullptr) ::munmap(memory_, size_);
  memory_ = nullptr;
}

}  // namespace grelm::platform
