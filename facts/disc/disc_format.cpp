// Telling disc files apart.
#include "facts/disc/disc_format.h"

#include <algorithm>

#include "facts/byte_order.h"
#include "facts/disc/chd/chd_header.h"
#include "facts/disc/raw/raw_image.h"
#include "facts/image_format.h"

namespace grelm::disc {
namespace {

bool ends_with_folded(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  // The suffix is lower case; the name's letters are folded to it.
  return std::equal(
      suffix.begin(), suffix.end(), name.end() - suffix.size(),
      [](char wanted, char c) { return (c >= 'A' && c <= 'Z' ? c + 32 : c) == wanted; });
}

}  // namespace

DiscFormat format_of(std::string_view name, std::span<const std::uint8_t> head,
                     std::uint64_t size) {
  if (head.size() >= 4 && load_le32(head.data()) == image::kMagic) return DiscFormat::GrelmImage;
  if (chd::looks_chd(head)) return DiscFormat::Chd;
  if (ends_with_folded(name, ".cue")) return DiscFormat::CueSheet;
  if (ends_with_folded(name, ".toc")) return DiscFormat::TocFile;
  if (looks_raw(head, size)) return DiscFormat::Raw;
  if (size == 0 || size % cd::kUserDataSize != 0) return DiscFormat::None;
  return file_system_of(head, cd::kUserDataSize, 0) != FileSystem::Unknown ? DiscFormat::Iso
                                                                           : DiscFormat::Plain;
}

}  // namespace grelm::disc
