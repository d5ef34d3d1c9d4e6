// Deterministic sector contents for packing: compressible text, incompressible random bytes,
// and a mix of text and zero sectors like a real file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grelm::cli_test {

enum class Content { Text, Random, Mixed };

std::string content_name(Content content);

std::vector<std::uint8_t> sample_sectors(Content content, std::size_t sectors);

}  // namespace grelm::cli_test
