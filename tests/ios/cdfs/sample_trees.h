// The folders the mastered fixtures are made of.
#pragma once

#include <cstddef>
#include <filesystem>

namespace grelm::cdfs::testing {

inline constexpr std::size_t kBigFileSize = 3 * 1024 * 1024 + 123;
inline constexpr int kDeepLevels = 10;

// Long, Unicode and extension-less names, empty and odd-sized files, a 3 MB file ("big.bin"),
// a directory spanning several sectors, modes, times, symbolic links and nesting ten levels
// deep ("d1/.../d10/leaf.txt").
void write_rich_tree(const std::filesystem::path& root);

// Names that plain ISO 9660 holds as they are, apart from case.
void write_plain_tree(const std::filesystem::path& root);

}  // namespace grelm::cdfs::testing
