// Minute-second-frame times: frames to MSF and back, the two-second offset of an address, and
// the two packed forms.
#include "facts/msf.h"

#include <gtest/gtest.h>

namespace grelm::cd {
namespace {

struct MsfCase {
  std::uint32_t frames;
  Msf msf;
  std::uint32_t packed;    // minutes in the lowest byte
  std::uint32_t red_book;  // frames in the lowest byte
};

// 75 frames a second: 0:02:00 is the 150 frames before LBA 0, 60:30:10 is 272,260 frames.
const MsfCase kCases[] = {
    {0, {0, 0, 0}, 0, 0},
    {150, {0, 2, 0}, 512, 0x000200},
    {4'500, {1, 0, 0}, 1, 0x010000},
    {272'260, {60, 30, 10}, 663'100, 0x3C1E0A},
    {449'999, {99, 59, 74}, 0x4A3B63, 0x633B4A},
    // 256 minutes no longer fit the minutes byte of the record form and run into the seconds.
    {1'152'000, {256, 0, 0}, 256, 0x1000000},
};

TEST(Msf, FramesAndTimes) {
  for (const MsfCase& c : kCases) {
    const Msf msf = Msf::of_frames(c.frames);
    EXPECT_EQ(msf.minutes, c.msf.minutes) << c.frames;
    EXPECT_EQ(msf.seconds, c.msf.seconds) << c.frames;
    EXPECT_EQ(msf.frames, c.msf.frames) << c.frames;
    EXPECT_EQ(msf.to_frames(), c.frames) << c.frames;
    EXPECT_EQ(msf.packed(), c.packed) << c.frames;
    EXPECT_EQ(msf.red_book(), c.red_book) << c.frames;
  }
}

TEST(Msf, AnAddressIsTwoSecondsIntoTheDisc) {
  EXPECT_EQ(Msf::of_address(0).packed(), 512u);               // 0:02:00
  EXPECT_EQ(Msf::of_address(272'110).red_book(), 0x3C1E0Au);  // 60:30:10
  EXPECT_EQ(Msf::of_address(20'000).packed(), Msf::of_frames(20'150).packed());
}

TEST(Msf, UnpackReadsTheThreeLowBytes) {
  const Msf msf = Msf::unpack(0xFF000000u | 663'100);
  EXPECT_EQ(msf.minutes, 60u);
  EXPECT_EQ(msf.seconds, 30u);
  EXPECT_EQ(msf.frames, 10u);
  EXPECT_EQ(msf.to_frames(), 272'260u);
  // The packed form of 256 minutes reads back as 0:01:00.
  EXPECT_EQ(Msf::unpack(Msf::of_frames(1'152'000).packed()).to_frames(), 75u);
}

}  // namespace
}  // namespace grelm::cd
