// Disc files by their format.
#include "facts/disc/disc_file.h"

#include <cstdint>

#include "facts/disc/cue/cue_disc.h"
#include "facts/disc/cue/cue_sheet.h"
#include "facts/disc/iso/iso_image.h"
#include "facts/disc/raw/raw_image.h"
#include "facts/disc/toc/toc_file.h"

namespace grelm::disc {
namespace {

std::string line_fault(const std::string& path, std::size_t line, const std::string& message) {
  return path + ":" + std::to_string(line) + ": " + message;
}

std::variant<Disc, std::string> sheet_disc(DiscFormat format, const DiscFileAccess& file,
                                           const std::string& text) {
  const auto told = [&file](std::string fault) {
    return file.refusal().value_or(std::move(fault));
  };
  if (format == DiscFormat::CueSheet) {
    const auto parsed = parse_cue_sheet(text);
    if (const auto* fault = std::get_if<CueError>(&parsed)) {
      return line_fault(file.path, fault->line, fault->message);
    }
    auto laid = disc_of(std::get<CueSheet>(parsed), file.sizes);
    if (const auto* fault = std::get_if<std::string>(&laid)) return told(file.path + ": " + *fault);
    return laid;
  }
  auto parsed = parse_toc_file(text, file.sizes);
  if (const auto* fault = std::get_if<TocError>(&parsed)) {
    return told(line_fault(file.path, fault->line, fault->message));
  }
  return std::move(std::get<Disc>(parsed));
}

}  // namespace

std::variant<Disc, std::string> disc_of_file(DiscFormat format, const DiscFileAccess& file) {
  switch (format) {
    case DiscFormat::GrelmImage:
      return file.path + " is a Grelm CD image (.gmd), not a disc of another format";
    case DiscFormat::None:
      return file.path + " is none of the formats accepted: " + kAcceptedFormats;
    case DiscFormat::Iso:
    case DiscFormat::Plain:
      return iso_disc(file.path, file.head, file.size);
    case DiscFormat::Raw:
      return raw_disc(file.path, file.head, file.size);
    case DiscFormat::Chd:
      return file.path + " is a CHD image, whose disc its decoder lays out (chd_disc)";
    case DiscFormat::CueSheet:
    case DiscFormat::TocFile:
      break;
  }
  auto text = file.whole_text();
  if (auto* fault = std::get_if<1>(&text)) return std::move(*fault);
  return sheet_disc(format, file, std::get<0>(text));
}

std::optional<std::string> beyond_driver_reach(const Disc& disc) {
  for (const DiscFile& file : disc.files) {
    if (file.size > UINT32_MAX) {
      return file.name + " is larger than the 4 GiB a virtual drive reads of a file";
    }
  }
  return std::nullopt;
}

std::string path_beside(const std::string& sheet_path, const std::string& name) {
  const std::size_t slash = sheet_path.rfind('/');
  return slash == std::string::npos ? name : sheet_path.substr(0, slash + 1) + name;
}

}  // namespace grelm::disc
