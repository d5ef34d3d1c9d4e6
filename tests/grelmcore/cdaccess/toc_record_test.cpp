// Packed MSF addresses and the raw table of contents conversion.
#include "grelmcore/cdaccess/toc_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../test_image_files.h"

namespace grelm::cd {
namespace {

// Pins the packed MSF arithmetic and the conversion of a raw table of contents into a TocRecord. A
// packed address holds minutes in the low byte, seconds in the next and frames in the third, with
// 75 frames to a second, so 272,260 gives 60:30:10. The two conversions undo each other as long as
// the minutes fit their byte. The record takes each track's length from the start of the next one,
// or from the lead-out for the last, and ends early where that would be negative.
TEST(PackedMsf, FromLba) {
  struct Case {
    std::uint32_t lba;
    std::uint32_t msf;
  };
  const Case cases[] = {
      {0, 0},
      {150, 512},                                 // 0:02:00
      {4500, 1},                                  // 1:00:00
      {272'260, 663'100},                         // 60:30:10
      {1'152'000, 256},                           // 256 minutes run into the seconds byte
      {449'999, (59u << 8) | (74u << 16) | 99u},  // 99:59:74
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gm_lba_msf(c.lba), c.msf) << c.lba;
  }
  EXPECT_EQ(gm_msf_lba(gm_lba_msf(1'152'000)), 75u);  // reads back as 0:01:00
}

TEST(PackedMsf, ToLbaAndRoundTrip) {
  EXPECT_EQ(gm_msf_lba(663'100), 272'260u);
  EXPECT_EQ(gm_msf_lba(512), 150u);
  EXPECT_EQ(gm_msf_lba(0xFF000000u | 512), 150u);  // the top byte is ignored
  // The step 997 is prime, so the sampled addresses run through changing minutes, seconds and
  // frames.
  for (std::uint32_t a = 0; a < 1'152'000; a += 997) ASSERT_EQ(gm_msf_lba(gm_lba_msf(a)), a);
  // The last address that survives the round trip is 255:59:74; one more needs 256 minutes.
  EXPECT_EQ(gm_msf_lba(gm_lba_msf(1'151'999)), 1'151'999u);
}

TEST(RawToc, ThreeAudioTracks) {
  const auto raw = test::raw_toc({0, 20'000, 40'000}, 60'000);
  TocRecord record{};
  ASSERT_TRUE(toc_from_raw(raw, record));
  EXPECT_EQ(record.first, 1);
  EXPECT_EQ(record.last, 3);
  const std::uint32_t expected[][2] = {{0, 20'000}, {20'000, 20'000}, {40'000, 20'000}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record.entries[i].start, expected[i][0]);
    EXPECT_EQ(record.entries[i].length, expected[i][1]);
    EXPECT_EQ(record.entries[i].control, 0x10);
    // Lengths are converted as they are, 20,000 to 4:26:50, while a start gets 150 sectors added
    // first, 20,000 to 4:28:50.
    EXPECT_EQ(record.entries[i].length_msf, gm_lba_msf(20'000));
  }
  EXPECT_EQ(record.entries[1].start_msf, gm_lba_msf(20'150));
  EXPECT_EQ(record.entries[3].start, 0u);  // untouched
}

TEST(RawToc, NinetyNineTracksFillAndAHundredFail) {
  std::vector<std::uint32_t> starts;
  for (std::uint32_t t = 0; t < 99; ++t) starts.push_back(t * 1000);
  auto raw = test::raw_toc(starts, 99'000);
  TocRecord record{};
  ASSERT_TRUE(toc_from_raw(raw, record));
  EXPECT_EQ(record.last, 99);
  EXPECT_EQ(record.entries[98].start, 98'000u);
  EXPECT_EQ(record.entries[98].length, 1000u);

  // Byte 3 is the last track number. The descriptors stay as they were, so the number alone causes
  // the failure.
  raw[3] = 100;
  TocRecord untouched;
  // A fill that is neither zero nor a likely value shows what a failed conversion writes: the two
  // track numbers, but no entry.
  std::memset(&untouched, 0x77, sizeof(untouched));
  EXPECT_FALSE(toc_from_raw(raw, untouched));
  EXPECT_EQ(untouched.first, 1);
  EXPECT_EQ(untouched.last, 100);
  EXPECT_EQ(untouched.entries[0].start, 0x77777777u);
}

TEST(RawToc, TheRecordEndsBeforeATrackWhoseNextStartsBeforeIt) {
  TocRecord record{};
  // Track 2 starts at 20,000 and track 3 at 10,000, so track 2 has no length. Track 3 would have
  // one, 10,000 to 30,000, but the record does not resume after a gap.
  ASSERT_TRUE(toc_from_raw(test::raw_toc({0, 20'000, 10'000, 30'000}, 40'000), record));
  EXPECT_EQ(record.first, 1);
  EXPECT_EQ(record.last, 1);
  EXPECT_EQ(record.entries[0].start, 0u);
  EXPECT_EQ(record.entries[0].length, 20'000u);
  EXPECT_EQ(record.entries[0].length_msf, gm_lba_msf(20'000));
  EXPECT_EQ(record.entries[1].start, 0u);  // untouched

  // Without a lead-out the only track's length cannot be told, rather than wrapping round.
  ASSERT_TRUE(toc_from_raw(test::raw_toc({500}, 0), record));
  // The conversion still succeeds here, with no tracks; it is gm_toc that turns such a record into
  // a failure.
  EXPECT_EQ(record.last, 0);
}

TEST(RawToc, ATableTooShortForItsTracksFails) {
  const auto raw = test::raw_toc({0, 100}, 200);
  TocRecord record{};
  // The header takes 4 bytes and each descriptor 8. Two tracks need a third descriptor for the
  // lead-out, so 20 bytes are too few and 28 are just enough.
  EXPECT_FALSE(toc_from_raw(std::span(raw).first(4 + 8 * 2), record));
  EXPECT_TRUE(toc_from_raw(std::span(raw).first(4 + 8 * 3), record));
}

}  // namespace
}  // namespace grelm::cd
