// Telling disc files apart by their names and first bytes, and the one track of plain and raw
// images: ISO 9660's descriptors, UDF's among its recognition sequence, raw sectors by the sync
// pattern at each sector's start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "facts/disc/disc_format.h"
#include "facts/disc/iso/iso_image.h"
#include "facts/disc/raw/raw_image.h"

namespace grelm::disc {
namespace {

constexpr std::size_t kCooked = 2048;
constexpr std::size_t kRaw = 2352;
constexpr std::uint8_t kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

// `sectors` sectors of `size` bytes whose sectors from 16 on carry the descriptors `ids` in
// their user data (at `user` bytes in), each with its type byte.
std::vector<std::uint8_t> volume(std::size_t sectors, std::size_t size, std::size_t user,
                                 const std::vector<const char*>& ids) {
  std::vector<std::uint8_t> bytes(sectors * size, 0x41);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    std::uint8_t* descriptor = bytes.data() + (16 + k) * size + user;
    descriptor[0] = 1;
    std::memcpy(descriptor + 1, ids[k], 5);
  }
  return bytes;
}

// Whole raw sectors: each with the sync pattern and the mode `mode`, user data from `cooked`.
std::vector<std::uint8_t> raw_sectors(const std::vector<std::uint8_t>& cooked, std::uint8_t mode) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < cooked.size(); at += kCooked) {
    bytes.insert(bytes.end(), kSync, kSync + 12);
    bytes.insert(bytes.end(), {0, 2, 0, mode});
    bytes.insert(bytes.end(), cooked.begin() + static_cast<std::ptrdiff_t>(at),
                 cooked.begin() + static_cast<std::ptrdiff_t>(at + kCooked));
    bytes.resize(bytes.size() + 288);
  }
  return bytes;
}

struct FormatCase {
  const char* name;
  const char* file;
  std::vector<std::uint8_t> head;
  std::uint64_t size;
  DiscFormat format;
};

class DiscFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DiscFormatTest, TellsTheFormat) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(format_of(c.file, c.head, c.size), c.format);
}

const std::vector<std::uint8_t> kIso = volume(20, kCooked, 0, {"CD001", "CD001"});
const std::vector<std::uint8_t> kImageHead = {'D', 'N', 'E', 'W', 152, 0};
const std::vector<std::uint8_t> kChdHead = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D', 0, 0, 0, 124};

INSTANTIATE_TEST_SUITE_P(
    Files, DiscFormatTest,
    ::testing::Values(
        FormatCase{"Iso", "disc.iso", kIso, kIso.size(), DiscFormat::Iso},
        FormatCase{"IsoOfAnyName", "disc", kIso, kIso.size(), DiscFormat::Iso},
        FormatCase{"Udf", "d.img", volume(20, kCooked, 0, {"BEA01", "NSR03", "TEA01"}),
                   20 * kCooked, DiscFormat::Iso},
        FormatCase{"NoFileSystem", "d.iso", volume(20, kCooked, 0, {}), 20 * kCooked,
                   DiscFormat::Plain},
        FormatCase{"PartSector", "d.iso", kIso, kIso.size() + 1, DiscFormat::None},
        FormatCase{"Empty", "d.iso", {}, 0, DiscFormat::None},
        FormatCase{"Raw", "d.bin", raw_sectors(kIso, 1), 20 * kRaw, DiscFormat::Raw},
        FormatCase{"RawCutShort", "d.bin", raw_sectors(kIso, 1), 20 * kRaw - 1, DiscFormat::None},
        FormatCase{"Image", "d.gmd", kImageHead, 300000, DiscFormat::GrelmImage},
        FormatCase{"Sheet", "Disc.CUE", {}, 120, DiscFormat::CueSheet},
        FormatCase{"TocFile", "disc.toc", {}, 120, DiscFormat::TocFile},
        FormatCase{"Chd", "game.bin", kChdHead, 4096, DiscFormat::Chd}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DiscFormat, ARawImageNeedsTheSyncPatternInEachSector) {
  std::vector<std::uint8_t> bytes = raw_sectors(kIso, 1);
  bytes[5 * kRaw + 3] = 0;
  EXPECT_FALSE(looks_raw(bytes, bytes.size()));
}

struct NamedImage {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* format;
};

class PlainImageTest : public ::testing::TestWithParam<NamedImage> {};

TEST_P(PlainImageTest, IsOneDataTrackNamedByItsFileSystem) {
  const std::vector<std::uint8_t>& bytes = GetParam().bytes;
  const auto laid = iso_disc("d.iso", bytes, bytes.size());
  const auto* disc = std::get_if<Disc>(&laid);
  ASSERT_NE(disc, nullptr) << std::get<std::string>(laid);
  EXPECT_EQ(disc->format, GetParam().format);
  const auto tracks = disc->tracks();
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0]->mode, TrackMode::Mode1Cooked);
  EXPECT_EQ(tracks[0]->length, bytes.size() / kCooked);
  EXPECT_EQ(tracks[0]->control(), 0x14);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, PlainImageTest,
    ::testing::Values(
        NamedImage{"Iso", kIso, "ISO 9660 image"},
        NamedImage{"Udf", volume(24, kCooked, 0, {"BEA01", "NSR02", "TEA01"}), "UDF image"},
        NamedImage{"Bridge", volume(24, kCooked, 0, {"CD001", "CD001", "BEA01", "NSR02", "TEA01"}),
                   "ISO 9660 and UDF image"},
        NamedImage{"AfterTheArea", volume(20, kCooked, 0, {"XXXXX", "CD001"}),
                   "no file system known image"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RawImage, IsOneRawDataTrack) {
  const std::vector<std::uint8_t> bytes = raw_sectors(kIso, 1);
  const auto laid = raw_disc("d.bin", bytes, bytes.size());
  const auto* disc = std::get_if<Disc>(&laid);
  ASSERT_NE(disc, nullptr) << std::get<std::string>(laid);
  EXPECT_EQ(disc->format, "raw image of 2,352-byte sectors (ISO 9660)");
  EXPECT_EQ(disc->tracks()[0]->mode, TrackMode::Mode1Raw);
  EXPECT_EQ(disc->lead_out(), 20u);
}

TEST(RawImage, RefusesModeTwoSectors) {
  const std::vector<std::uint8_t> bytes = raw_sectors(kIso, 2);
  const auto laid = raw_disc("d.bin", bytes, bytes.size());
  ASSERT_TRUE(std::holds_alternative<std::string>(laid));
  EXPECT_EQ(std::get<std::string>(laid),
            "d.bin holds mode 2 sectors; only mode 1 data is supported");
}

}  // namespace
}  // namespace grelm::disc
