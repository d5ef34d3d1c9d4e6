// The two functions through which the builder hands out the file system: the start function
// learns the total number of sectors once, the write function takes the bytes in order and
// answers false to stop the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace grelm::iso {

using StartFunction = std::function<void(std::uint32_t total_sectors)>;
using WriteFunction = std::function<bool(const std::uint8_t* bytes, std::size_t length)>;

}  // namespace grelm::iso
