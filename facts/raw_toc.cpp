// The raw table of contents into its track list.
#include "facts/raw_toc.h"

#include "facts/byte_order.h"

namespace grelm::cd {
namespace {

std::uint32_t address_of(std::span<const std::uint8_t> raw, std::size_t index) {
  return load_be32(raw.data() + raw_toc_descriptor_offset(index) + kRawTocAddressOffset);
}

}  // namespace

std::optional<std::vector<Track>> parse_raw_toc(std::span<const std::uint8_t> raw) {
  if (raw.size() < kRawTocHeaderSize) return std::nullopt;
  const std::size_t last = raw[3];
  if (last > kLastTrackNumber) return std::nullopt;
  // Track i needs descriptor i + 1 for its length.
  if (raw.size() < raw_toc_descriptor_offset(last + 1)) return std::nullopt;

  std::vector<Track> tracks;
  for (std::size_t i = 0; i < last; ++i) {
    const std::uint32_t start = address_of(raw, i);
    const std::uint32_t next = address_of(raw, i + 1);
    if (next < start) break;
    const std::uint8_t* descriptor = raw.data() + raw_toc_descriptor_offset(i);
    tracks.push_back({descriptor[2], descriptor[1], start, next - start});
  }
  return tracks;
}

std::optional<std::uint32_t> lead_out_of_raw(std::span<const std::uint8_t> raw) {
  if (raw.size() < kRawTocHeaderSize) return std::nullopt;
  const std::size_t index = raw[3];
  if (raw.size() < raw_toc_descriptor_offset(index + 1)) return std::nullopt;
  return address_of(raw, index);
}

}  // namespace grelm::cd
