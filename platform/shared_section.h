// Named shared memory sections as CreateFileMapping gives them: every process that opens the
// name maps the same bytes, and the section lives only while some live process has it open, so
// whatever a process that died left in it goes away with the last user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/named_objects.h"

namespace grelm::platform {

class SharedSection {
 public:
  // Opens or creates the section of `size` bytes. `existed` tells whether another live process
  // had it open; a fresh section is all zero. Nothing when it cannot be created or mapped.
  static std::optional<SharedSection> open(std::string_view name, std::size_t size, bool& existed);

  SharedSection(SharedSection&& other) noexcept;
  SharedSection& operator=(SharedSection&& other) noexcept;
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;
  ~SharedSection();

  std::span<std::uint8_t> bytes() const { return {memory_, size_}; }

 private:
  SharedSection(SharedObject object, std::uint8_t* memory, std::size_t size)
      : object_(std::move(object)), memory_(memory), size_(size) {}
  void unmap();

  SharedObject object_;
  std::uint8_t* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace grelm::platform
