// ISO images mastered by xorriso from folders the tests write, the black-box peer against which
// the reader's names, sizes, modes, times and contents are checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace grelm::cdfs::testing {

// Bytes that differ from file to file and position to position.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed);

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
// Sets a path's modification time without following a symbolic link.
void set_mtime(const std::filesystem::path& path, std::int64_t seconds, long nanoseconds = 0);

// Runs "xorriso -as mkisofs OPTIONS -o IMAGE FOLDER" and returns the image; throws when xorriso
// is missing or fails.
std::vector<std::uint8_t> master_image(const std::filesystem::path& folder,
                                       std::string_view options,
                                       const std::filesystem::path& image);

}  // namespace grelm::cdfs::testing
