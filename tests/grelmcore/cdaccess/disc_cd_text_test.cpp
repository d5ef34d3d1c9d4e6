// Reading a disc's CD-Text from fake drives: the packs they answer, or none.
#include "grelmcore/cdaccess/disc_cd_text.h"

#include <algorithm>

#include "grelmcore/cdaccess/command_blocks.h"
#include "tests/cdrom/cd_text_answers.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"

namespace grelm::cd {
namespace {

class DiscCdText : public testing::CdFixture {
 protected:
  // A drive at E: that answers READ TOC format 5 with `answer` (nothing: refuses it).
  void drive_answering(std::optional<std::vector<std::uint8_t>> answer) {
    fakes_['E'].address = {0, 4, 0};
    fakes_['E'].answer = [this, answer](std::span<const std::uint8_t> cdb,
                                        std::span<std::uint8_t> data) {
      cdbs_.emplace_back(cdb.begin(), cdb.end());
      if (!answer) return platform::ScsiOutcome::Failed;
      std::copy_n(answer->begin(), std::min(answer->size(), data.size()), data.begin());
      return platform::ScsiOutcome::Done;
    };
    restart_with_fakes(fakes_);
  }

  static DriveDescriptor drive() {
    DriveDescriptor drive{};
    drive.target = 4;
    return drive;
  }

  std::map<char, testing::FakeDevice::Script> fakes_;
  std::vector<std::vector<std::uint8_t>> cdbs_;
};

TEST_F(DiscCdText, TitlesOfTheDrivesAnswer) {
  drive_answering(platform::testing::answer_of_packs(platform::testing::kTwoTrackPacks));
  EXPECT_EQ(platform::testing::titles_line(disc_cd_text(drive())), "Album/Band|One/Band|Two/Band");
  ASSERT_EQ(cdbs_.size(), 1u);
  const Cdb10 sent = read_cd_text_cdb();
  EXPECT_EQ(cdbs_[0], std::vector<std::uint8_t>(sent.begin(), sent.end()));
  // And the drive is closed again.
  EXPECT_FALSE(CdLayer::instance().slots().slot_of({0, 4, 0}));
}

TEST_F(DiscCdText, ADriveWithoutCdTextGivesNoTitles) {
  drive_answering(std::nullopt);
  EXPECT_TRUE(disc_cd_text(drive()).empty());
  // An answer of the header alone: no packs.
  drive_answering(platform::testing::answer_of_packs({}));
  EXPECT_TRUE(disc_cd_text(drive()).empty());
  EXPECT_FALSE(CdLayer::instance().slots().slot_of({0, 4, 0}));
}

TEST_F(DiscCdText, NoDriveNoTitles) {
  drive_answering(std::nullopt);
  DriveDescriptor elsewhere{};
  elsewhere.target = 6;
  EXPECT_TRUE(disc_cd_text(elsewhere).empty());
}

}  // namespace
}  // namespace grelm::cd
