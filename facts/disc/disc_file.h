// The disc a file of any format describes, whoever reads the file: the library and the host
// through their descriptors, the driver through its file services. Each format's parser in one
// place, so that every reader serves the same discs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "facts/disc/disc.h"
#include "facts/disc/disc_format.h"
#include "facts/disc/disc_reader.h"

namespace grelm::disc {

// What the parsers need of a disc file: its name as the user gave it, its first bytes and size,
// its whole text (a sheet's) and the sizes of the files it names.
struct DiscFileAccess {
  std::string path;
  std::span<const std::uint8_t> head;
  std::uint64_t size = 0;
  // The file's bytes, or why they cannot be read.
  std::function<std::variant<std::string, std::string>()> whole_text;
  FileSizes sizes;
  // The first reason a named file could not be used, told instead of the parser's own.
  std::function<std::optional<std::string>()> refusal;
};

// The disc of a file of `format`, or the reason in words: the file and its fault, the line of a
// sheet's, or for a file of none of the formats the formats accepted.
std::variant<Disc, std::string> disc_of_file(DiscFormat format, const DiscFileAccess& file);

// Why the driver cannot serve a disc, or nothing: its file services count bytes in 32 bits, so a
// file the disc uses beyond 4 GiB cannot be read.
std::optional<std::string> beyond_driver_reach(const Disc& disc);

// The path a sheet at `sheet_path` names its file `name` by: beside the sheet.
std::string path_beside(const std::string& sheet_path, const std::string& name);

}  // namespace grelm::disc
