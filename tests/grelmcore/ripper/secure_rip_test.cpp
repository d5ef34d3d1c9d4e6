// A secure rip of a drive that reads every frame alike asks the drive for each frame twice, no
// more, with the C2 error pointers where the drive gives them and without them where it refuses
// them; the files are those of a normal rip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "facts/cd_sector.h"
#include "grelmcore/ripper/disc_ripper.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"
#include "tests/grelmcore/test_image_files.h"

namespace grelm::ripper {
namespace {

constexpr std::uint32_t kReadCd = 0xBE;
constexpr std::uint8_t kUserData = 0x10;
constexpr std::uint8_t kUserDataC2 = 0x12;
constexpr std::uint32_t kLeadOut = 300;

// A drive of one audio track of 300 frames, each frame's bytes made of its LBA; it counts how
// often each frame was read, and refuses READ CD with C2 pointers unless it gives them.
struct CountingDrive {
  bool gives_c2 = true;
  std::map<std::uint32_t, int> reads;
  int c2_reads = 0;

  platform::ScsiOutcome answer(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) {
    if (cdb[0] != kReadCd) {
      const auto toc = test::raw_toc({0}, kLeadOut);
      std::copy(toc.begin(), toc.end(), data.begin());
      return platform::ScsiOutcome::Done;
    }
    if (cdb[9] == kUserDataC2 && !gives_c2) return platform::ScsiOutcome::Failed;
    const std::size_t pointers = cdb[9] == kUserDataC2 ? cd::kC2PointersSize : 0;
    if (cdb[9] == kUserDataC2) ++c2_reads;
    const std::uint32_t first = load_be32(cdb.data() + 2);
    const std::uint32_t count = load_be32(cdb.data() + 5) & 0xFFFFFF;
    std::size_t at = 0;
    for (std::uint32_t lba = first; lba < first + count; ++lba) {
      ++reads[lba];
      for (std::size_t i = 0; i < cd::kRawSectorSize; ++i) {
        data[at + i] = static_cast<std::uint8_t>(lba * 7 + i);
      }
      at += cd::kRawSectorSize;
      std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at), pointers, 0);
      at += pointers;
    }
    return platform::ScsiOutcome::Done;
  }
};

class SecureRipTest : public cd::testing::CdFixture {
 protected:
  void start(CountingDrive& drive) {
    fakes_['E'].address = {0, 4, 0};
    fakes_['E'].answer = [&drive](std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) {
      return drive.answer(cdb, data);
    };
    restart_with_fakes(fakes_);
  }
  RipOutcome rip(const std::string& name, bool secure) {
    DriveDescriptor drive{};
    drive.target = 4;
    const std::vector<TrackToRip> tracks = {
        {0, 120, (folder() / (name + "1.flac")).string(), {}},
        {120, 180, (folder() / (name + "2.flac")).string(), {}}};
    return rip_tracks(drive, tracks, EncoderSettings{0, 8, 1}, {AudioFormat::Flac, secure}, 2,
                      nullptr);
  }
  std::vector<std::uint8_t> bytes(const std::string& file) const {
    std::ifstream in(folder() / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::map<char, cd::testing::FakeDevice::Script> fakes_;
};

TEST_F(SecureRipTest, ACleanDiscIsReadTwiceAFrameWithTheC2Pointers) {
  CountingDrive drive;
  start(drive);
  const RipOutcome outcome = rip("secure", true);
  ASSERT_EQ(outcome.ripped, 2u) << outcome.reason;
  EXPECT_TRUE(outcome.c2_pointers);
  EXPECT_GT(drive.c2_reads, 0);
  ASSERT_EQ(drive.reads.size(), std::size_t{kLeadOut});
  for (const auto& [lba, reads] : drive.reads) EXPECT_EQ(reads, 2) << "frame " << lba;
  EXPECT_EQ(outcome.frame_reads, 2u * kLeadOut);
  for (const TrackReading& reading : outcome.readings) EXPECT_TRUE(reading.suspicious.empty());

  drive.reads.clear();
  ASSERT_EQ(rip("normal", false).ripped, 2u);
  for (const auto& [lba, reads] : drive.reads) EXPECT_EQ(reads, 1) << "frame " << lba;
  EXPECT_EQ(bytes("secure1.flac"), bytes("normal1.flac"));
  EXPECT_EQ(bytes("secure2.flac"), bytes("normal2.flac"));
}

// The refused first read with the pointers is asked again without them and counts once more
// for its frames; every later read is of the plain frames.
TEST_F(SecureRipTest, ADriveWithoutC2PointersIsReadWithoutThem) {
  CountingDrive drive;
  drive.gives_c2 = false;
  start(drive);
  const RipOutcome outcome = rip("plain", true);
  ASSERT_EQ(outcome.ripped, 2u) << outcome.reason;
  EXPECT_FALSE(outcome.c2_pointers);
  EXPECT_EQ(drive.c2_reads, 0);
  ASSERT_EQ(drive.reads.size(), std::size_t{kLeadOut});
  for (const auto& [lba, reads] : drive.reads) EXPECT_EQ(reads, 2) << "frame " << lba;
}

}  // namespace
}  // namespace grelm::ripper
