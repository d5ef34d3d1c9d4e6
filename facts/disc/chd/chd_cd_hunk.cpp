// Taking a CD hunk apart into its sector data and subcode, and putting its frames together.
#include "facts/disc/chd/chd_cd_hunk.h"

#include <algorithm>
#include <vector>

#include "facts/byte_order.h"
#include "facts/disc/chd/chd_codecs.h"
#include "facts/disc/chd/chd_header.h"
#include "facts/sector_parity.h"

namespace grelm::disc::chd {
namespace {

constexpr std::uint32_t kDeflateTag = 0x63647A6C;  // cdzl
constexpr std::uint32_t kLzmaTag = 0x63646C7A;     // cdlz
constexpr std::uint32_t kFlacTag = 0x6364666C;     // cdfl

bool decode_sector_data(std::uint32_t tag, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out) {
  return tag == kLzmaTag ? decode_lzma(in, out) : inflate_raw(in, out);
}

}  // namespace

bool is_cd_codec(std::uint32_t tag) {
  return tag == kDeflateTag || tag == kLzmaTag || tag == kFlacTag;
}

std::optional<std::string> decode_cd_hunk(std::uint32_t tag, std::span<const std::uint8_t> in,
                                          std::span<std::uint8_t> out) {
  const std::size_t frames = out.size() / kFrameBytes;
  std::vector<std::uint8_t> sectors(frames * cd::kRawSectorSize);
  std::vector<std::uint8_t> subcode(frames * kSubcodeBytes);
  std::span<const std::uint8_t> regenerate;  // a bit per frame, lowest bit first
  if (tag == kFlacTag) {
    const std::optional<std::size_t> taken = decode_flac(in, sectors);
    if (!taken) return "its FLAC sector data does not decode";
    if (!inflate_raw(in.subspan(*taken), subcode)) return "its subcode does not decode";
  } else {
    const std::size_t flag_bytes = (frames + 7) / 8;
    const std::size_t length_bytes = out.size() < 65536 ? 2 : 3;
    if (in.size() < flag_bytes + length_bytes) return "it is shorter than its own header";
    regenerate = in.first(flag_bytes);
    const std::size_t length =
        length_bytes == 2 ? load_be16(&in[flag_bytes]) : load_be24(&in[flag_bytes]);
    const std::span<const std::uint8_t> rest = in.subspan(flag_bytes + length_bytes);
    if (length > rest.size()) return "its sector data runs past its end";
    if (!decode_sector_data(tag, rest.first(length), sectors)) {
      return "its sector data does not decode";
    }
    if (!inflate_raw(rest.subspan(length), subcode)) return "its subcode does not decode";
  }
  for (std::size_t k = 0; k < frames; ++k) {
    const std::span<std::uint8_t, cd::kRawSectorSize> sector(out.data() + k * kFrameBytes,
                                                             cd::kRawSectorSize);
    std::copy_n(&sectors[k * cd::kRawSectorSize], cd::kRawSectorSize, sector.begin());
    std::copy_n(&subcode[k * kSubcodeBytes], kSubcodeBytes, sector.end());
    if (!regenerate.empty() && (regenerate[k / 8] >> (k % 8) & 1) != 0) {
      std::copy(cd::kSyncPattern.begin(), cd::kSyncPattern.end(), sector.begin());
      cd::fill_sector_parity(sector);
    }
  }
  return std::nullopt;
}

}  // namespace grelm::disc::chd
