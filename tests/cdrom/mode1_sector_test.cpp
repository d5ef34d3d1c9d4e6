// Raw mode 1 sectors made from user data hold what a disc holds: checked by the CRC catalogue's
// value of the CD-ROM EDC and by libfec's Reed-Solomon coder over the standard's vectors.
#include "facts/mode1_sector.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string_view>

#include "facts/sector_parity.h"
#include "tests/cdrom/mode1_reference.h"

namespace grelm::platform {
namespace {

using cd::cd_edc;
using cd::fill_sector_parity;
using cd::make_mode1_sector;
using Sector = std::array<std::uint8_t, cd::kRawSectorSize>;
using UserData = std::array<std::uint8_t, cd::kUserDataSize>;

UserData random_user_data(unsigned seed) {
  std::mt19937 random(seed);
  UserData user;
  for (std::uint8_t& byte : user) byte = static_cast<std::uint8_t>(random());
  return user;
}

TEST(SectorParityTest, EdcHasTheCatalogueCheckValue) {
  // CRC-32/CD-ROM-EDC of "123456789" in the catalogue of parametrised CRC algorithms.
  constexpr std::string_view kCheck = "123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(kCheck.data()),
                                            kCheck.size());
  EXPECT_EQ(cd_edc(bytes), 0x6EC2EDC4u);
  EXPECT_EQ(testing::reference_edc(bytes), 0x6EC2EDC4u);
}

TEST(SectorParityTest, ParityOfEveryPVectorIsLibfecs) {
  Sector sector{};
  const UserData user = random_user_data(7);
  std::copy(user.begin(), user.end(), sector.begin() + cd::kUserDataOffset);
  fill_sector_parity(sector);
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned n = 0; n < 43; ++n) {
      std::array<std::uint8_t, 24> data;
      for (unsigned m = 0; m < 24; ++m) data[m] = sector[12 + 2 * (n + 43 * m) + half];
      const std::array<std::uint8_t, 2> parity = testing::reference_parity(data);
      EXPECT_EQ(sector[12 + 2 * (n + 43 * 24) + half], parity[0]) << n << '/' << half;
      EXPECT_EQ(sector[12 + 2 * (n + 43 * 25) + half], parity[1]) << n << '/' << half;
    }
  }
}

TEST(Mode1SectorTest, MadeSectorsPassTheOutsideCheck) {
  struct Case {
    std::uint32_t lba;
    unsigned seed;  // 0: all user bytes zero
    std::array<std::uint8_t, 3> time;
  };
  const Case cases[] = {{0, 0, {0x00, 0x02, 0x00}},
                        {16, 1, {0x00, 0x02, 0x16}},
                        {4350, 2, {0x01, 0x00, 0x00}},
                        {449849, 3, {0x99, 0x59, 0x74}}};
  for (const Case& c : cases) {
    const UserData user = c.seed == 0 ? UserData{} : random_user_data(c.seed);
    Sector sector;
    sector.fill(0xEE);
    make_mode1_sector(c.lba, user, sector);
    EXPECT_EQ(testing::mode1_sector_fault(sector, c.lba), "") << c.lba;
    EXPECT_TRUE(std::equal(c.time.begin(), c.time.end(), sector.begin() + 12)) << c.lba;
    EXPECT_EQ(sector[15], 1) << c.lba;
    EXPECT_TRUE(std::equal(user.begin(), user.end(), sector.begin() + 16)) << c.lba;
  }
}

TEST(Mode1SectorTest, TheOutsideCheckFindsAChangedByte) {
  const UserData user = random_user_data(5);
  Sector sector;
  make_mode1_sector(100, user, sector);
  ASSERT_EQ(testing::mode1_sector_fault(sector, 100), "");
  EXPECT_EQ(testing::mode1_sector_fault(sector, 101), "a wrong header");
  Sector changed = sector;
  changed[2000] ^= 0x40;
  EXPECT_EQ(testing::mode1_sector_fault(changed, 100), "a wrong EDC");
  changed = sector;
  changed[2300] ^= 0x01;  // a Q parity byte
  EXPECT_NE(testing::mode1_sector_fault(changed, 100).find("Q vector"), std::string::npos);
}

}  // namespace
}  // namespace grelm::platform
