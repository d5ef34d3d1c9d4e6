// The library file "category.inf": the default category record, the count of further
// categories and their records; 32-bit little-endian integers and length-prefixed texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "grelmdesk/library/image_library.h"

namespace grelmdesk {

std::vector<std::uint8_t> encode_library(const CImageLibrary& library);

// Reads the records into the library: the first record's name replaces the default category's
// name and its images are appended; further records become new categories. Bytes that end early
// or counts larger than the bytes can hold end the reading; whatever was read whole stays. False
// when not even the default record's name could be read. `whole`, when given, tells whether the
// bytes were exactly a library: every record read, no negative count, nothing left over.
bool decode_library(std::span<const std::uint8_t> bytes, CImageLibrary& library,
                    bool* whole = nullptr);

enum class LibraryLoad {
  Missing,  // the file cannot be read; the library is unchanged
  Loaded,
  Damaged,  // what could be read was loaded; saving would lose the rest
};
LibraryLoad load_library_file(const std::filesystem::path& file, CImageLibrary& library);

// Copies a damaged library file to "<file>.bad" (".bad.2", ".bad.3", ... when that name is
// taken; an earlier copy is never replaced) before anything writes over it. The copy's path, or
// nothing with `reason` set.
std::optional<std::filesystem::path> keep_damaged_library(const std::filesystem::path& file,
                                                          std::string& reason);

// Writes a temporary file beside the target and renames it over the target, so a failed save
// leaves the old file as it was.
bool save_library_file(const std::filesystem::path& file, const CImageLibrary& library);

}  // namespace grelmdesk
