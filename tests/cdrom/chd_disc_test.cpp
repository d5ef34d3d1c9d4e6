// CHD images made by chdman createcd from CUE/BIN discs: every sector read through the disc
// model equals the BIN's, audio in the BIN's byte order, while two threads read at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <variant>
#include <vector>

#include "cdrom/disc_loader.h"
#include "tests/cdrom/disc_files.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

using testing::disc_byte;

// How many of the disc's sectors differ from the BIN's, all read once from `first` on, `step`
// apart (a step the lead-out shares no factor with).
int differing_sectors(const disc::DiscReader& reader, std::uint32_t first, int step) {
  int differing = 0;
  const std::uint32_t lead_out = reader.disc().lead_out();
  for (std::uint32_t n = 0; n < lead_out; ++n) {
    const std::uint32_t lba = (first + n * static_cast<std::uint32_t>(step)) % lead_out;
    const disc::Track* track = reader.disc().track_at(lba);
    std::vector<std::uint8_t> sector(track->sector_size());
    if (!reader.read_sectors(lba, 1, sector)) {
      ++differing;
      continue;
    }
    for (std::size_t i = 0; i < sector.size(); ++i) {
      if (sector[i] != disc_byte(lba, i)) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

TEST(ChdDisc, TwoThreadsReadTheBinsSectorsOfEveryTrack) {
  testing::TempFolder temp;
  const auto sheet =
      testing::write_disc(temp.path(), "disc", {{"MODE1/2048", 40}, {"AUDIO", 37}, {"AUDIO", 21}});
  const auto chd = temp.path() / "disc.chd";
  const std::string command =
      "chdman createcd -i '" + sheet.string() + "' -o '" + chd.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto loaded = load_disc(chd);
  ASSERT_TRUE(std::holds_alternative<disc::DiscReader>(loaded)) << std::get<std::string>(loaded);
  const disc::DiscReader& reader = std::get<disc::DiscReader>(loaded);
  ASSERT_EQ(reader.disc().lead_out(), 98u);
  // One in order, one 9 sectors apart, a hunk (8 frames) on each time: each evicts the other's.
  int in_order = -1;
  int strided = -1;
  std::thread other([&] { in_order = differing_sectors(reader, 0, 1); });
  strided = differing_sectors(reader, 5, 9);
  other.join();
  EXPECT_EQ(in_order, 0);
  EXPECT_EQ(strided, 0);
}

}  // namespace
}  // namespace grelm::platform
