// Emulated CUE/BIN discs answer INQUIRY, READ TOC and READ CD as a drive would, and their
// volume holds the data track's user data.
#include "cdrom/emulated_disc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <variant>

#include "cdrom/scsi_commands.h"
#include "tests/cdrom/cd_text_answers.h"
#include "tests/cdrom/disc_files.h"
#include "tests/cdrom/mode1_reference.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace grelm::platform {
namespace {

using testing::disc_byte;

class EmulatedDiscTest : public ::testing::Test {
 protected:
  std::unique_ptr<EmulatedDisc> load(const std::vector<testing::TrackSpec>& tracks) {
    auto loaded = EmulatedDisc::load(testing::write_disc(temp_.path(), "disc", tracks));
    auto* disc = std::get_if<std::unique_ptr<EmulatedDisc>>(&loaded);
    if (disc == nullptr) {
      ADD_FAILURE() << std::get<std::string>(loaded);
      return nullptr;
    }
    return std::move(*disc);
  }
  testing::TempFolder temp_;
};

TEST_F(EmulatedDiscTest, TableOfContentsListsTracksAndLeadOut) {
  auto disc = load({{"MODE1/2048", 20}, {"AUDIO", 33}, {"AUDIO", 10}});
  ASSERT_TRUE(disc);
  const std::array<std::uint8_t, 10> cdb = {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0};
  std::array<std::uint8_t, 804> raw{};
  ASSERT_EQ(disc->execute(cdb, DataDirection::In, raw, 5), ScsiOutcome::Done);
  EXPECT_EQ((raw[0] << 8) | raw[1], 2 + 8 * 4);
  EXPECT_EQ(raw[2], 1);
  EXPECT_EQ(raw[3], 3);
  const std::uint8_t expected[4][3] = {
      {0x14, 1, 0}, {0x10, 2, 20}, {0x10, 3, 53}, {0x10, 0xAA, 63}};
  for (int d = 0; d < 4; ++d) {
    const std::uint8_t* descriptor = raw.data() + 4 + 8 * d;
    EXPECT_EQ(descriptor[1], expected[d][0]) << d;
    EXPECT_EQ(descriptor[2], expected[d][1]) << d;
    EXPECT_EQ(descriptor[7], expected[d][2]) << d;
  }
}

TEST_F(EmulatedDiscTest, ReadCdGivesAudioFramesAndUserDataOfRawDataSectors) {
  auto disc = load({{"MODE1/2352", 4}, {"AUDIO", 8}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> data(3 * 2352);
  const std::array<std::uint8_t, 12> audio = {0xBE, 0, 0, 0, 0, 5, 0, 0, 3, 0x10, 0, 0};
  ASSERT_EQ(disc->execute(audio, DataDirection::In, data, 5), ScsiOutcome::Done);
  for (std::size_t i = 0; i < data.size(); i += 997) {
    EXPECT_EQ(data[i], disc_byte(static_cast<std::uint32_t>(5 + i / 2352), i % 2352)) << i;
  }
  const std::array<std::uint8_t, 12> user = {0xBE, 0, 0, 0, 0, 1, 0, 0, 2, 0x10, 0, 0};
  ASSERT_EQ(disc->execute(user, DataDirection::In, data, 5), ScsiOutcome::Done);
  EXPECT_EQ(data[0], disc_byte(1, 0));
  EXPECT_EQ(data[2048 + 100], disc_byte(2, 100));
}

// Whole sectors (byte 9 = 0xF8): 2,352 bytes of every frame, a raw track's as its file holds
// them, a cooked track's made around its user data with sync, header, EDC and ECC.
TEST_F(EmulatedDiscTest, ReadCdOfWholeSectorsGivesEveryFrameIn2352Bytes) {
  auto disc = load({{"MODE1/2048", 3}, {"MODE1/2352", 2}, {"AUDIO", 2}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> data(7 * 2352, 0xEE);
  const std::array<std::uint8_t, 12> cdb = {0xBE, 0, 0, 0, 0, 0, 0, 0, 7, 0xF8, 0, 0};
  ASSERT_EQ(disc->execute(cdb, DataDirection::In, data, 5), ScsiOutcome::Done);
  for (std::uint32_t lba = 0; lba < 3; ++lba) {
    const std::span<const std::uint8_t> frame(data.data() + lba * 2352, 2352);
    EXPECT_EQ(testing::mode1_sector_fault(frame, lba), "") << lba;
    for (std::size_t i = 0; i < 2048; i += 511) {
      EXPECT_EQ(frame[16 + i], disc_byte(lba, i)) << lba << ' ' << i;
    }
  }
  for (std::uint32_t lba = 3; lba < 7; ++lba) {
    // Raw data sectors hold their user data 16 bytes in, audio frames from the first byte.
    const std::size_t shift = lba < 5 ? 16 : 0;
    for (std::size_t i = shift; i < 2352; i += 389) {
      EXPECT_EQ(data[lba * 2352 + i], disc_byte(lba, i - shift)) << lba << ' ' << i;
    }
  }
  EXPECT_TRUE(scsi::transfer_complete(cdb, data, data.size()));
  EXPECT_FALSE(scsi::transfer_complete(cdb, data, 3 * 2048 + 4 * 2352));
}

TEST_F(EmulatedDiscTest, ReadCdOfOtherFieldsIsRefused) {
  auto disc = load({{"MODE1/2048", 1}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> data(2352);
  const std::array<std::uint8_t, 12> cdb = {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x18, 0, 0};
  EXPECT_EQ(disc->execute(cdb, DataDirection::In, data, 5), ScsiOutcome::Failed);
}

TEST_F(EmulatedDiscTest, ReadsPastTheLeadOutFail) {
  auto disc = load({{"AUDIO", 8}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> data(2 * 2352);
  const std::array<std::uint8_t, 12> cdb = {0xBE, 0, 0, 0, 0, 7, 0, 0, 2, 0x10, 0, 0};
  EXPECT_EQ(disc->execute(cdb, DataDirection::In, data, 5), ScsiOutcome::Failed);
}

TEST_F(EmulatedDiscTest, VolumeHoldsTheDataTrackOnly) {
  auto disc = load({{"MODE1/2048", 3}, {"AUDIO", 2}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> data(4 * 2048);
  EXPECT_EQ(disc->read_at(1000, data), 3 * 2048 - 1000);
  EXPECT_EQ(data[0], disc_byte(0, 1000));
  EXPECT_EQ(data[2048], disc_byte(1, 1000));
}

TEST_F(EmulatedDiscTest, InquiryNamesAnEmulatedCdrom) {
  auto disc = load({{"AUDIO", 1}});
  ASSERT_TRUE(disc);
  std::array<std::uint8_t, 100> data{};
  data.fill(0xEE);
  const std::array<std::uint8_t, 6> cdb = {0x12, 0, 0, 0, 100, 0};
  ASSERT_EQ(disc->execute(cdb, DataDirection::In, data, 2), ScsiOutcome::Done);
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), EmulatedDisc::kVendor);
  EXPECT_EQ(data[60], 0);
}

// READ TOC format 5 into `allocation` bytes: the outcome, and the answer when there is one.
ScsiOutcome read_cd_text(EmulatedDisc& disc, std::uint16_t allocation,
                         std::vector<std::uint8_t>& answer) {
  const std::array<std::uint8_t, 10> cdb = {0x43,
                                            0,
                                            0x05,
                                            0,
                                            0,
                                            0,
                                            0,
                                            static_cast<std::uint8_t>(allocation >> 8),
                                            static_cast<std::uint8_t>(allocation),
                                            0};
  std::vector<std::uint8_t> data(allocation, 0xEE);
  ScsiTargetReply reply;
  const ScsiOutcome outcome = disc.execute(cdb, DataDirection::In, data, 5, reply);
  if (outcome == ScsiOutcome::Failed) {
    EXPECT_EQ(scsi::sense_key_of({reply.sense.data(), reply.sense_length}),
              scsi::sense_key::kIllegalRequest);
  }
  answer = data;
  return outcome;
}

TEST_F(EmulatedDiscTest, CdTextIsTheSheetsTitlesAndPerformers) {
  testing::write_disc(temp_.path(), "disc", {{"AUDIO", 2}, {"AUDIO", 3}});
  std::ofstream(temp_.path() / "titled.cue") << "PERFORMER \"Band\"\nTITLE \"Album\"\n"
                                             << "FILE \"disc.bin\" BINARY\n"
                                             << "  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                                             << "    INDEX 01 00:00:00\n"
                                             << "  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
                                             << "    INDEX 01 00:00:02\n";
  auto loaded = EmulatedDisc::load(temp_.path() / "titled.cue");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<EmulatedDisc>>(loaded));
  EmulatedDisc& disc = *std::get<std::unique_ptr<EmulatedDisc>>(loaded);
  std::vector<std::uint8_t> answer;
  const std::vector<std::uint8_t> expected = testing::answer_of_packs(testing::kTwoTrackPacks);
  ASSERT_EQ(read_cd_text(disc, 0x9004, answer), ScsiOutcome::Done);
  EXPECT_EQ(std::vector(answer.begin(), answer.begin() + expected.size()), expected);
  // A short allocation gets the answer's first bytes, whose length still tells the whole.
  ASSERT_EQ(read_cd_text(disc, 4, answer), ScsiOutcome::Done);
  EXPECT_EQ(answer, std::vector(expected.begin(), expected.begin() + 4));
}

TEST_F(EmulatedDiscTest, ASheetWithoutTitlesHasNoCdText) {
  auto disc = load({{"AUDIO", 2}});
  ASSERT_TRUE(disc);
  std::vector<std::uint8_t> answer;
  EXPECT_EQ(read_cd_text(*disc, 0x9004, answer), ScsiOutcome::Failed);
}

// What the sheet names is judged by where it really lies: a link beside the sheet to a file
// elsewhere is outside, a name that merely begins with two dots is beside it.
TEST_F(EmulatedDiscTest, BinFilesMustLieInTheSheetsFolderOnceLinksAreResolved) {
  const std::filesystem::path disc_folder = temp_.path() / "disc";
  std::filesystem::create_directory(disc_folder);
  testing::write_disc(temp_.path(), "outside", {{"AUDIO", 2}});
  testing::write_disc(disc_folder, "..foo", {{"AUDIO", 2}});
  std::filesystem::create_symlink(temp_.path() / "outside.bin", disc_folder / "link.bin");
  std::filesystem::create_directory(disc_folder / "sub");
  std::filesystem::copy_file(disc_folder / "..foo.bin", disc_folder / "sub" / "in.bin");
  struct Case {
    std::string file;
    bool accepted;
  };
  const Case cases[] = {
      {"../outside.bin", false}, {"link.bin", false},  {temp_.path() / "outside.bin", false},
      {"..foo.bin", true},       {"sub/in.bin", true}, {"sub/../..foo.bin", true}};
  for (const Case& c : cases) {
    std::ofstream(disc_folder / "sheet.cue", std::ios::trunc)
        << "FILE \"" << c.file << "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    auto loaded = EmulatedDisc::load(disc_folder / "sheet.cue");
    if (c.accepted) {
      EXPECT_TRUE(std::holds_alternative<std::unique_ptr<EmulatedDisc>>(loaded))
          << c.file << ": " << std::get<std::string>(loaded);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << c.file;
      EXPECT_NE(std::get<std::string>(loaded).find("is not beside the sheet"), std::string::npos)
          << std::get<std::string>(loaded);
    }
  }
}

// A FIFO where the sheet or its BIN should be is refused at once; opening one blocks until a
// writer comes, which would hold whoever loads the disc.
TEST_F(EmulatedDiscTest, FifosInPlaceOfTheSheetOrTheBinAreRefusedAtOnce) {
  testing::write_disc(temp_.path(), "disc", {{"AUDIO", 2}});
  ASSERT_EQ(::mkfifo((temp_.path() / "fifo.cue").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((temp_.path() / "fifo.bin").c_str(), 0600), 0);
  std::ofstream(temp_.path() / "bin-fifo.cue")
      << "FILE \"fifo.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  for (const char* sheet : {"fifo.cue", "bin-fifo.cue"}) {
    auto loaded = EmulatedDisc::load(temp_.path() / sheet);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << sheet;
    EXPECT_NE(std::get<std::string>(loaded).find("not a regular file"), std::string::npos)
        << std::get<std::string>(loaded);
  }
}

TEST_F(EmulatedDiscTest, RefusesTracksThatEndInsideASector) {
  testing::write_disc(temp_.path(), "odd", {{"AUDIO", 2}});
  std::ofstream(temp_.path() / "odd.bin", std::ios::app) << "x";
  auto loaded = EmulatedDisc::load(temp_.path() / "odd.cue");
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
}

// READ CD with C2 error pointers gives each frame followed by its 294 pointer bytes; the faults
// of GRELM_DISC_FAULTS change a frame's bytes on its first reads, mark them, or fail every read.
TEST_F(EmulatedDiscTest, ReadFaultsComeFromTheEnvironment) {
  const testing::ScopedEnv faults(kDiscFaultsVariable, "1:unstable:1 2:flagged:1 3:fail");
  auto disc = load({{"AUDIO", 4}});
  ASSERT_TRUE(disc);
  const auto read = [&](std::uint8_t lba, std::vector<std::uint8_t>& data) {
    data.assign(cd::kRawSectorSize + cd::kC2PointersSize, 0xEE);
    const std::array<std::uint8_t, 12> cdb = {0xBE, 0, 0, 0, 0, lba, 0, 0, 1, 0x12, 0, 0};
    return disc->execute(cdb, DataDirection::In, data, 5);
  };
  const auto frame_is_the_disc_s = [](std::uint8_t lba, const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < cd::kRawSectorSize; ++i) {
      if (data[i] != testing::disc_byte(lba, i)) return false;
    }
    return true;
  };
  const auto marked = [](const std::vector<std::uint8_t>& data) {
    return std::any_of(data.begin() + cd::kRawSectorSize, data.end(),
                       [](std::uint8_t bits) { return bits != 0; });
  };
  std::vector<std::uint8_t> data;
  ASSERT_EQ(read(0, data), ScsiOutcome::Done);
  EXPECT_TRUE(frame_is_the_disc_s(0, data));
  EXPECT_FALSE(marked(data));
  for (const std::uint8_t lba : {1, 2}) {
    ASSERT_EQ(read(lba, data), ScsiOutcome::Done);
    EXPECT_FALSE(frame_is_the_disc_s(lba, data)) << "first read of " << int{lba};
    EXPECT_EQ(marked(data), lba == 2) << "first read of " << int{lba};
    ASSERT_EQ(read(lba, data), ScsiOutcome::Done);
    EXPECT_TRUE(frame_is_the_disc_s(lba, data)) << "second read of " << int{lba};
    EXPECT_FALSE(marked(data)) << "second read of " << int{lba};
  }
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(read(3, data), ScsiOutcome::Failed);
}

TEST_F(EmulatedDiscTest, AMalformedFaultIsRefusedNamed) {
  const testing::ScopedEnv faults(kDiscFaultsVariable, "1:unstable:1 7:wobbly");
  auto loaded = EmulatedDisc::load(testing::write_disc(temp_.path(), "disc", {{"AUDIO", 4}}));
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
  EXPECT_EQ(std::get<std::string>(loaded),
            "GRELM_DISC_FAULTS: \"7:wobbly\" is none of LBA:fail, LBA:noisy, LBA:unstable:N and "
            "LBA:flagged:N");
}

}  // namespace
}  // namespace grelm::platform
