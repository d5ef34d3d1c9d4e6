// The pass-through transport: adapters from the ports found, the emulated adapter inquiry, the
// device type, INQUIRY from the cache, and the one repeat after a changed medium.
#include <cstring>

#include "cdrom/aspi/request_blocks.h"
#include "grelmcore/cdaccess/cd_commands.h"
#include "tests/grelmcore/cdaccess/cd_fixture.h"

namespace grelm::cd {
namespace {

class PassThroughTest : public testing::CdFixture {
 protected:
  aspi::SrbHostAdapterInquiry adapter_inquiry(std::uint8_t adapter) {
    aspi::SrbHostAdapterInquiry request;
    request.header.command = aspi::command::kHostAdapterInquiry;
    request.header.adapter = adapter;
    CdLayer::instance().send_command(&request);
    return request;
  }
  std::map<char, testing::FakeDevice::Script> fakes_;
};

TEST_F(PassThroughTest, DrivesOnPortOneMakeTwoAdapters) {
  fakes_['E'].address = {1, 2, 0};
  restart_with_fakes(fakes_);
  ASSERT_EQ(CdLayer::instance().transport(), Transport::PassThrough);
  EXPECT_EQ(CdLayer::instance().support_info(), 0x0102u);
  EXPECT_EQ(adapter_count(), 2);
  EXPECT_EQ(adapter_inquiry(2).header.status, aspi::status::kInvalidAdapter);
  const aspi::SrbHostAdapterInquiry first = adapter_inquiry(1);
  EXPECT_EQ(first.header.status, aspi::status::kComplete);
  EXPECT_EQ(std::string(first.adapter_id, 16), "SCSI Adapter 1  ");
  EXPECT_EQ(std::string(first.manager_id, 16), "VOASPI v0.000001");
  EXPECT_EQ(first.unique[3], 8);
  EXPECT_EQ(first.unique[6], 1);  // 65,536 little-endian
}

TEST_F(PassThroughTest, AdapterThreeIsNamedWithItsDigit) {
  fakes_['E'].address = {1, 0, 0};
  fakes_['F'].address = {2, 0, 0};
  fakes_['G'].address = {3, 0, 0};
  restart_with_fakes(fakes_);
  ASSERT_EQ(adapter_count(), 4);
  EXPECT_EQ(std::string(adapter_inquiry(3).adapter_id, 16), "SCSI Adapter 3  ");
}

TEST_F(PassThroughTest, DeviceTypeOfFoundAndMissingAddresses) {
  fakes_['E'].address = {0, 3, 1};
  restart_with_fakes(fakes_);
  std::uint8_t type = 0;
  EXPECT_EQ(device_type({0, 3, 1}, type), 1);
  EXPECT_EQ(type, aspi::kCdromDeviceType);
  EXPECT_EQ(device_type({0, 3, 2}, type), 0);
  EXPECT_EQ(type, aspi::kUnknownDeviceType);
}

TEST_F(PassThroughTest, ListedDrivesHaveNoVendorSpecificText) {
  fakes_['E'].address = {0, 1, 0};
  fakes_['F'].address = {0, 2, 0};
  restart_with_fakes(fakes_);
  const auto list = list_cd_drives();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].address, (ScsiTarget{0, 2, 0}));
  EXPECT_STREQ(list[0].vendor_specific, "");
  EXPECT_STREQ(list[0].identification, ",  v (0:1:0)");
}

TEST_F(PassThroughTest, NoDrivesBindTheStubs) {
  restart_with_fakes(fakes_);
  EXPECT_EQ(CdLayer::instance().transport(), Transport::None);
  EXPECT_EQ(CdLayer::instance().failure_code(), failure::kNoTransport);
  EXPECT_EQ(CdLayer::instance().support_info(), 0xE3u);
  EXPECT_EQ(adapter_count(), -1);
  EXPECT_EQ(CdLayer::instance().failure_code(), failure::kRequestFailed);
  EXPECT_EQ(CdLayer::instance().failed_status(), 0);  // bits 8 to 15 of 0xE3
  EXPECT_EQ(open_drive({0, 0, 0}), 0);
}

struct RepeatCase {
  platform::ScsiOutcome outcome;
  int commands;  // sent to the drive for one READ TOC
};

class PassThroughRepeat : public PassThroughTest,
                          public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(PassThroughRepeat, AFailedCommandIsRepeatedOnceAtMost) {
  fakes_['E'].address = {0, 1, 0};
  const platform::ScsiOutcome outcome = GetParam().outcome;
  int reads = 0;
  fakes_['E'].answer = [&](std::span<const std::uint8_t>, std::span<std::uint8_t>) {
    ++reads;
    return outcome;
  };
  restart_with_fakes(fakes_);
  const int handle = open_drive({0, 1, 0});
  ASSERT_NE(handle, 0);
  std::array<std::uint8_t, 804> raw{};
  EXPECT_EQ(read_raw_toc(handle, raw), kCommandFailure);
  EXPECT_EQ(reads, GetParam().commands);
}

INSTANTIATE_TEST_SUITE_P(Errors, PassThroughRepeat,
                         ::testing::Values(RepeatCase{platform::ScsiOutcome::MediaChanged, 2},
                                           RepeatCase{platform::ScsiOutcome::InvalidHandle, 2},
                                           RepeatCase{platform::ScsiOutcome::Failed, 1}));

}  // namespace
}  // namespace grelm::cd
