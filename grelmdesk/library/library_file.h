// The library file "category.inf": the default category record, the count of further
// categories and their records; 32-bit little-endian integers and length-prefixed texts.
#ifndef GRELMDESK_LIBRARY_LIBRARY_FILE_H
#define GRELMDESK_LIBRARY_LIBRARY_FILE_H

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "grelmdesk/library/image_library.h"

namespace grelmdesk {

std::vector<std::uint8_t> encode_library(const CImageLibrary& library);

// Reads the records into the library: the first record's name replaces the default category's
// name and its images are appended; further records become new categories. Bytes that end early
// or counts larger than the bytes can hold end the reading; whatever was read whole stays. False
// when not even the default record's name could be read.
bool decode_library(std::span<const std::uint8_t> bytes, CImageLibrary& library);

// False when the file cannot be read; the library is then unchanged.
bool load_library_file(const std::filesystem::path& file, CImageLibrary& library);

// Writes a temporary file beside the target and renames it over the target, so a failed save
// leaves the old file as it was.
bool save_library_file(const std::filesystem::path& file, const CImageLibrary& library);

}  // namespace grelmdesk

#endif  // GRELMDESK_LIBRARY_LIBRARY_FILE_H
