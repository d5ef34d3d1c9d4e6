// Turns fuzzer bytes into an image file that reaches the deep paths of the image readers: the
// input chooses the header (sealed with a valid check value or not, audio or data), sixteen index
// entries (mostly into the record area) and the bytes of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grelm::fuzz {

inline constexpr std::size_t kFuzzedEntries = 16;

std::vector<std::uint8_t> hostile_image(const std::uint8_t* data, std::size_t size);

// Writes the bytes to a file of this process; its path.
std::string write_scratch_image(const std::vector<std::uint8_t>& bytes);

}  // namespace grelm::fuzz
