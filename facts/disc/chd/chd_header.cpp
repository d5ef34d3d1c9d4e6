// Reading a CHD header field by field.
#include "facts/disc/chd/chd_header.h"

#include <algorithm>

#include "facts/byte_order.h"

namespace grelm::disc::chd {
namespace {

// A hunk no larger than this is read into memory whole.
constexpr std::uint32_t kMaxHunkBytes = 1024 * 1024;

}  // namespace

// Takes the highest byte first, so 0x63646C7A gives "cdlz". Bytes outside printable ASCII become
// '?', whether char is signed or not, which keeps the text fit for a message.
std::string tag_text(std::uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((tag >> shift) & 0xFF);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

std::variant<Header, std::string> parse_header(std::span<const std::uint8_t> bytes,
                                               std::uint64_t file_size) {
  // The size is tested first because the loads below reach up to byte 124.
  if (bytes.size() < kHeaderSize || !looks_chd(bytes)) return "it has no CHD header";
  const std::uint8_t* p = bytes.data();
  const std::uint32_t length = load_be32(p + 8);
  const std::uint32_t version = load_be32(p + 12);
  // The version comes before the length so that a file of another version is refused by its
  // version.
  if (version != kVersion) {
    return "it is a CHD file of version " + std::to_string(version) + "; only version 5 is read";
  }
  if (length != kHeaderSize) return "its CHD header is " + std::to_string(length) + " bytes long";
  Header header;
  for (std::size_t k = 0; k < header.codecs.size(); ++k) {
    header.codecs[k] = load_be32(p + 16 + 4 * k);
  }
  header.logical_bytes = load_be64(p + 32);
  header.map_offset = load_be64(p + 40);
  header.meta_offset = load_be64(p + 48);
  header.hunk_bytes = load_be32(p + 56);
  header.unit_bytes = load_be32(p + 60);
  header.file_size = file_size;
  std::copy_n(p + 104, header.parent_sha1.size(), header.parent_sha1.begin());
  // A parent is only noted here; chd_disc refuses the file.
  header.has_parent = std::any_of(header.parent_sha1.begin(), header.parent_sha1.end(),
                                  [](std::uint8_t b) { return b != 0; });
  if (header.unit_bytes != kFrameBytes) {
    return "its units are " + std::to_string(header.unit_bytes) +
           " bytes, not the CD frames of a CD image";
  }
  // Zero must go first, since the remainder here and hunk_count() divide by it. Whole frames mean
  // that no frame straddles two hunks: 19,584 bytes are 8 frames of 2,448.
  if (header.hunk_bytes == 0 || header.hunk_bytes > kMaxHunkBytes ||
      header.hunk_bytes % kFrameBytes != 0) {
    return "its hunks of " + std::to_string(header.hunk_bytes) +
           " bytes are not a whole number of CD frames";
  }
  if (header.logical_bytes % kFrameBytes != 0) return "its data is not a whole number of CD frames";
  // Caps the data at 450,000 frames, which also bounds hunk_count() and the lists sized by it.
  if (header.logical_bytes / kFrameBytes > kMaxFrames) return "it holds more frames than a CD";
  // Later code subtracts map_offset from file_size and relies on this to keep the result positive.
  if (header.map_offset < kHeaderSize || header.map_offset >= file_size) {
    return "its hunk map lies outside the file";
  }
  if (header.meta_offset >= file_size) return "its metadata lies outside the file";
  return header;
}

}  // namespace grelm::disc::chd
