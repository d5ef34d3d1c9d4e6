// Discs of other formats in the driver: a sheet's files opened beside it and read in place, its
// image type and table of contents as a packed image of it would hold them, its files closed at
// eject, and files that describe no disc refused with nothing left open.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../grelmcore/test_image_files.h"
#include "GRELM98/image_access.h"
#include "facts/byte_order.h"
#include "ios/vmm_services.h"

namespace grelm98 {
namespace {

using grelm::test::Bytes;
namespace image = grelm::image;

constexpr std::uint32_t kDataSectors = 40;
constexpr std::uint32_t kAudioFrames = 90;
constexpr std::uint32_t kPregap = 150;  // PREGAP 00:02:00

class ServedDiscTest : public ::testing::Test {
 protected:
  ServedDiscTest() {
    vmm.make_current();
    std::memset(record.get(), 0, sizeof(DriveRecord));
    empty_blocks(*record);
  }

  std::string text_file(const std::string& name, const std::string& text) {
    grelm::test::write_file(dir.file(name), Bytes(text.begin(), text.end()));
    return dir.file(name);
  }
  std::uint32_t descriptor_lba(std::size_t index) const {
    return grelm::load_be32(toc_of(*record) + 4 + index * 8 + 4);
  }

  grelm::test::ScratchDir dir;
  grelm::ios::VmmServices vmm;
  ImageAccess access{vmm.table()};
  std::unique_ptr<DriveRecord> record = std::make_unique<DriveRecord>();
  const Bytes data = grelm::test::numbered_sectors(0, kDataSectors, image::kDataSectorSize);
  const Bytes frames = grelm::test::numbered_sectors(0, kAudioFrames, image::kAudioSectorSize);
};

TEST_F(ServedDiscTest, AMixedSheetIsAnAudioDiscReadFromItsFilesInPlace) {
  grelm::test::write_file(dir.file("data.iso"), data);
  grelm::test::write_file(dir.file("audio.bin"), frames);
  const std::string sheet = text_file("mixed.cue",
                                      "FILE \"data.iso\" BINARY\n"
                                      "  TRACK 01 MODE1/2048\n"
                                      "    INDEX 01 00:00:00\n"
                                      "FILE \"audio.bin\" BINARY\n"
                                      "  TRACK 02 AUDIO\n"
                                      "    PREGAP 00:02:00\n"
                                      "    INDEX 01 00:00:00\n");
  ASSERT_TRUE(access.open_image(*record, sheet.c_str()));
  EXPECT_EQ(record->medium_changed, 1u);
  EXPECT_EQ(image_type_of(*record), static_cast<std::uint16_t>(image::ImageType::Audio));
  const std::uint8_t* toc = toc_of(*record);
  EXPECT_EQ(toc[2], 1);
  EXPECT_EQ(toc[3], 2);
  EXPECT_EQ(toc[4 + 1], 0x14) << "track 1 is data";
  EXPECT_EQ(toc[12 + 1], 0x10) << "track 2 is audio";
  EXPECT_EQ(descriptor_lba(0), 0u);
  EXPECT_EQ(descriptor_lba(1), kDataSectors + kPregap);
  EXPECT_EQ(toc[20 + 2], 0xAA);
  EXPECT_EQ(descriptor_lba(2), kDataSectors + kPregap + kAudioFrames);

  Bytes frame(image::kAudioSectorSize);
  ASSERT_EQ(access.read_raw_sector(*record, kDataSectors + kPregap + 7, frame.data()),
            image::kAudioSectorSize);
  EXPECT_EQ(0,
            std::memcmp(frame.data(), frames.data() + 7 * image::kAudioSectorSize, frame.size()));
  ASSERT_EQ(access.read_raw_sector(*record, kDataSectors + 3, frame.data()),
            image::kAudioSectorSize);
  EXPECT_EQ(frame, Bytes(image::kAudioSectorSize, 0)) << "the pregap is silence";
  Bytes sectors(3 * image::kDataSectorSize);
  ASSERT_EQ(access.read_data_sectors(*record, 5, 3, sectors.data()), 3u);
  EXPECT_EQ(0,
            std::memcmp(sectors.data(), data.data() + 5 * image::kDataSectorSize, sectors.size()));
  EXPECT_EQ(access.read_data_sectors(*record, kDataSectors - 1, 2, sectors.data()), 0u)
      << "a read past the data track's end";

  EXPECT_EQ(vmm.open_files(), 3u) << "the sheet and its two files";
  access.close_image(*record);
  EXPECT_EQ(record->file_handle, 0u);
  EXPECT_EQ(vmm.open_files(), 0u);
}

TEST_F(ServedDiscTest, APlainImageIsADataDiscOfItsSectors) {
  grelm::test::write_file(dir.file("plain.iso"), data);
  ASSERT_TRUE(access.open_image(*record, dir.file("plain.iso").c_str()));
  EXPECT_EQ(image_type_of(*record), static_cast<std::uint16_t>(image::ImageType::Data));
  EXPECT_EQ(descriptor_lba(1), kDataSectors) << "the lead-out";
  Bytes all(std::size_t{kDataSectors} * image::kDataSectorSize);
  ASSERT_EQ(access.read_data_sectors(*record, 0, kDataSectors, all.data()), kDataSectors);
  EXPECT_EQ(all, data);
  Bytes frame(image::kAudioSectorSize);
  EXPECT_EQ(access.read_raw_sector(*record, 0, frame.data()), 0u)
      << "a cooked data sector has no whole frame to give";
  EXPECT_EQ(vmm.open_files(), 1u);
  access.close_image(*record);
  EXPECT_EQ(vmm.open_files(), 0u);
}

TEST_F(ServedDiscTest, FilesThatDescribeNoDiscAreRefusedWithNothingLeftOpen) {
  grelm::test::write_file(dir.file("junk.bin"), Bytes(3000, 0x5A));
  const std::string missing = text_file("missing.cue",
                                        "FILE \"gone.bin\" BINARY\n"
                                        "  TRACK 01 AUDIO\n"
                                        "    INDEX 01 00:00:00\n");
  grelm::test::write_file(dir.file("short.bin"), Bytes(1000, 1));
  const std::string partial = text_file("partial.cue",
                                        "FILE \"short.bin\" BINARY\n"
                                        "  TRACK 01 AUDIO\n"
                                        "    INDEX 01 00:00:00\n");
  for (const std::string& path : {dir.file("junk.bin"), missing, partial}) {
    record->medium_changed = 0;
    EXPECT_FALSE(access.open_image(*record, path.c_str())) << path;
    EXPECT_EQ(record->file_handle, 0u);
    EXPECT_EQ(record->disc, nullptr);
    EXPECT_EQ(vmm.open_files(), 0u) << path;
  }
}

}  // namespace
}  // namespace grelm98
