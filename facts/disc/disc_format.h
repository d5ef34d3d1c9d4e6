// Which kind of disc file a file is: the suite's own images and CHD images by their header, CUE
// sheets and TOC
// files by their names, raw images by the sync pattern of their sectors, ISO 9660 and UDF images
// by their volume recognition area, and any other whole number of 2,048-byte sectors as a plain
// image of no file system known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "facts/cd_sector.h"
#include "facts/disc/iso/volume_recognition.h"

namespace grelm::disc {

enum class DiscFormat { GrelmImage, Iso, Plain, Raw, CueSheet, TocFile, Chd, None };

// The first bytes of a file that tell its format: the volume recognition area of a raw image.
inline constexpr std::size_t kHeadSize =
    std::size_t{kRecognitionFirstSector + kRecognitionSectors} * cd::kRawSectorSize;

// What a user is told a file must be.
inline constexpr char kAcceptedFormats[] =
    "a Grelm CD image (.gmd), an ISO 9660 or UDF image of 2,048-byte sectors (.iso), a raw "
    "image of 2,352-byte sectors, a CUE sheet (.cue) with its BIN files, a cdrdao TOC file "
    "(.toc) with its data files, or a CHD CD image (.chd)";

// The format of the file `name` of `size` bytes that begins with `head`.
DiscFormat format_of(std::string_view name, std::span<const std::uint8_t> head, std::uint64_t size);

}  // namespace grelm::disc
