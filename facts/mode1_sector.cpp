// Raw mode 1 sectors.
#include "facts/mode1_sector.h"

#include <algorithm>

#include "facts/byte_order.h"
#include "facts/msf.h"
#include "facts/sector_parity.h"

namespace grelm::cd {
namespace {

// Two decimal digits; the header's minutes have no room for more, so a time past 99 minutes
// keeps its last two.
std::uint8_t bcd(std::uint32_t value) {
  value %= 100;
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

}  // namespace

void make_mode1_sector(std::uint32_t lba, std::span<const std::uint8_t, kUserDataSize> user,
                       std::span<std::uint8_t, kRawSectorSize> sector) {
  std::copy(kSyncPattern.begin(), kSyncPattern.end(), sector.begin());
  const cd::Msf time = cd::Msf::of_address(lba);
  sector[kHeaderOffset] = bcd(time.minutes);
  sector[kHeaderOffset + 1] = bcd(time.seconds);
  sector[kHeaderOffset + 2] = bcd(time.frames);
  sector[kHeaderOffset + 3] = kMode1;
  std::copy(user.begin(), user.end(), sector.begin() + kUserDataOffset);
  store_le32(sector.data() + kEdcOffset, cd_edc(sector.first(kEdcOffset)));
  std::fill(sector.begin() + kZeroFieldOffset, sector.begin() + kPParityOffset, 0);
  fill_sector_parity(sector);
}

}  // namespace grelm::cd
