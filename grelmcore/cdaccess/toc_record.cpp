// Address conversion and the raw table of contents to TocRecord conversion.
#include "grelmcore/cdaccess/toc_record.h"

#include "facts/byte_order.h"

namespace grelm::cd {

std::uint32_t lba_to_msf(std::uint32_t lba) {
  const std::uint32_t minutes = lba / (60 * kFramesPerSecond);
  const std::uint32_t seconds = (lba / kFramesPerSecond) % 60;
  const std::uint32_t frames = lba % kFramesPerSecond;
  // Minutes above 255 run into the seconds byte, as the packed form has always done.
  return (seconds << 8) | (frames << 16) | minutes;
}

std::uint32_t msf_to_lba(std::uint32_t msf) {
  const std::uint32_t minutes = msf & 0xFF;
  const std::uint32_t seconds = (msf >> 8) & 0xFF;
  const std::uint32_t frames = (msf >> 16) & 0xFF;
  return (minutes * 60 + seconds) * kFramesPerSecond + frames;
}

std::optional<std::uint32_t> lead_out_of_raw(std::span<const std::uint8_t> raw) {
  if (raw.size() < kRawTocHeaderSize) return std::nullopt;
  const std::size_t descriptor = kRawTocHeaderSize + std::size_t{raw[3]} * kRawTocDescriptorSize;
  if (raw.size() < descriptor + kRawTocDescriptorSize) return std::nullopt;
  return load_be32(raw.data() + descriptor + 4);
}

bool toc_from_raw(std::span<const std::uint8_t> raw, TocRecord& record) {
  if (raw.size() < kRawTocHeaderSize) return false;
  record.first = raw[2];
  record.last = raw[3];
  if (record.last >= kMaxTocEntries) return false;
  // Entry i needs descriptor i + 1 for its length.
  if (raw.size() < kRawTocHeaderSize + (std::size_t{record.last} + 1) * kRawTocDescriptorSize) {
    return false;
  }

  auto descriptor = [&](std::size_t i) {
    return raw.data() + kRawTocHeaderSize + i * kRawTocDescriptorSize;
  };
  for (std::size_t i = 0; i < record.last; ++i) {
    TocEntry& entry = record.entries[i];
    entry.start = load_be32(descriptor(i) + 4);
    entry.length = load_be32(descriptor(i + 1) + 4) - entry.start;
    entry.control = descriptor(i)[1];
    entry.start_msf = lba_to_msf(entry.start + kLeadInFrames);
    entry.length_msf = lba_to_msf(entry.length);
  }
  return true;
}

}  // namespace grelm::cd

uint32_t gm_lba_msf(uint32_t lba) { return grelm::cd::lba_to_msf(lba); }

uint32_t gm_msf_lba(uint32_t msf) { return grelm::cd::msf_to_lba(msf); }
