// Header inspection and raw sector reading through the exported functions, including images
// whose index and records cannot be trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../test_image_files.h"
#include "grelmcore/grelmcore.h"
#include "grelmcore/image/block_reader.h"
#include "grelmcore/image/sector_reader.h"
#include "grelmcore/image/writer.h"

namespace grelm::image {
namespace {

using test::Bytes;

// Builds image files, some of them damaged on purpose, and checks what the reading side makes of
// them. Images come from the library's writer or, where the writer would not produce such a file,
// from hand-made records and cut or changed bytes. Most checks go through the exported functions,
// which share one open image per process; the close after each test keeps a left-open image from
// making the next test's open fail. Block tests use a reader of their own, to see whether a block
// is refused before the sector layer turns it into zeros.
class ImageReaderTest : public ::testing::Test {
 protected:
  void TearDown() override { gm_close_file(); }

  // An image of the given type written by the library's writer from whole blocks of sectors.
  std::string write_image(std::uint16_t type, const Bytes& sectors, const char* password = nullptr,
                          std::uint32_t compression = 1,
                          const std::array<std::uint8_t, kTocSize>& toc = {}) {
    // The counter gives each image its own name, so a test can hold several at once.
    const std::string path = dir.file("image" + std::to_string(++images) + ".gmd");
    ImageHeader header = make_image_header("Title", "Maker", password, compression);
    // Type and table of contents are set after the header is made, and begin_image seals the
    // header with these values in it.
    header.image_type = type;
    header.toc = toc;
    ImageWriter writer;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(writer.begin_image(path.c_str(), header));
    const std::size_t block = block_size_of(type);
    // The type decides the block size. Only the last block may come out short, when the sectors do
    // not fill it.
    for (std::size_t at = 0; at < sectors.size(); at += block) {
      EXPECT_GT(writer.write_block(sectors.data() + at, std::min(block, sectors.size() - at)), 0u);
    }
    EXPECT_TRUE(writer.finish_image(true));
    return path;
  }

  ImageHeader audio_header() {
    ImageHeader header = make_image_header(nullptr, nullptr, nullptr, 1);
    header.image_type = static_cast<std::uint16_t>(ImageType::Audio);
    return header;
  }

  Bytes read_sectors(std::uint32_t first, std::uint32_t count) {
    // The 0xCC fill shows that zeros found later were written by the reader and are not left over
    // from the buffer.
    Bytes out(std::size_t{count} * kAudioSectorSize, 0xCC);
    // The full byte count is expected even when sectors cannot be read, since those are delivered
    // as zeros.
    EXPECT_EQ(gm_read_file(out.data(), first, count), count * kAudioSectorSize);
    return out;
  }

  test::ScratchDir dir;
  int images = 0;
};

TEST_F(ImageReaderTest, ValidImageReportsProtection) {
  const std::string plain = write_image(0, Bytes(2048));
  const std::string locked = write_image(0, Bytes(2048), "secret");
  // Starts at 7, which is neither answer, so the 0 below must have been written by the call.
  std::int32_t flag = 7;
  EXPECT_EQ(gm_valid_image(plain.c_str(), &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(gm_valid_image(locked.c_str(), &flag), 1);
  EXPECT_EQ(flag, 1);
}

TEST_F(ImageReaderTest, NonImagesAreRefusedAndTheFlagIsUntouched) {
  const std::string good = write_image(0, Bytes(2048));
  Bytes file = test::read_file(good);

  const std::string short_file = dir.file("short");
  // Cut to 861 bytes, which leaves too little for a valid header.
  test::write_file(short_file, Bytes(file.begin(), file.begin() + 861));
  const std::string wrong_magic = dir.file("magic");
  Bytes magic = file;
  magic[3] = 'X';
  test::write_file(wrong_magic, magic);
  const std::string wrong_check = dir.file("check");
  Bytes check = file;
  // A single changed bit is enough for the image to be refused.
  check[858] ^= 1;
  test::write_file(wrong_check, check);

  // The last path names no file at all, and it must fail in the same way as the damaged ones.
  for (const std::string& path : {short_file, wrong_magic, wrong_check, dir.file("none")}) {
    std::int32_t flag = 7;
    EXPECT_EQ(gm_valid_image(path.c_str(), &flag), 0) << path;
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(gm_chkpwd(path.c_str(), nullptr), 0) << path;
    ImageInfo info;
    // The pattern shows that a refused image leaves the caller's title alone.
    std::memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(gm_info(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.title[0], 0x5A);
  }
}

TEST_F(ImageReaderTest, PasswordChecks) {
  const std::string plain = write_image(0, Bytes(2048));
  const std::string locked = write_image(0, Bytes(2048), "secret");
  const std::string zero_crc = write_image(0, Bytes(2048), "grelm\x4f\x0e\x88\xf5");
  // The path is a reference, so the cases must not outlive the three strings above.
  struct Case {
    const std::string& path;
    const char* password;
    std::int32_t result;
  };
  // An image without a password accepts null and any text. A protected one refuses null, the empty
  // text and a shortened password.
  const Case cases[] = {
      {plain, nullptr, 1},
      {plain, "whatever", 1},
      {locked, nullptr, 0},
      {locked, "", 0},
      {locked, "secre", 0},
      {locked, "secret", 1},
      {zero_crc, "", 1},  // stored as 1, and an empty text's CRC 0 is taken as 1 too
      {zero_crc, "grelm\x4f\x0e\x88\xf5", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gm_chkpwd(c.path.c_str(), c.password), c.result)
        << c.path << " " << (c.password ? c.password : "(null)");
  }
}

TEST_F(ImageReaderTest, InfoOfADataImage) {
  const std::string path = write_image(0, Bytes(2048), "pw", 5);
  ImageInfo info;
  // With every byte set to 0xFF, the zero table of contents and the final terminators checked
  // below can only come from gm_info.
  std::memset(&info, 0xFF, sizeof(info));
  ASSERT_EQ(gm_info(path.c_str(), &info), 1);
  EXPECT_STREQ(info.title, "Title");
  EXPECT_STREQ(info.maker, "Maker");
  EXPECT_EQ(info.is_protected, 1);
  // The reported format is not the stored type: type 0 is reported as 1 here, and the audio test
  // expects 0 for type 1.
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(info.compression, 5);
  const TocRecord zero{};
  EXPECT_EQ(std::memcmp(&info.toc, &zero, sizeof(zero)), 0);
  EXPECT_EQ(info.title[31], 0);
  EXPECT_EQ(info.maker[63], 0);
}

TEST_F(ImageReaderTest, InfoTextFieldsFallBackAndKeepSixteenBytes) {
  ImageHeader header;  // empty title and maker
  header.image_type = 2;
  // The header field keeps 16 of these 18 characters and has no room for a terminator, so gm_info
  // must add one in its larger field.
  header.title = make_text_field("0123456789ABCDEFGH", "");
  test::HandImage(header).save(dir.file("long.gmd"));
  header.title = {};
  test::HandImage(header).save(dir.file("empty.gmd"));

  ImageInfo info;
  ASSERT_EQ(gm_info(dir.file("long.gmd").c_str(), &info), 1);
  EXPECT_STREQ(info.title, "0123456789ABCDEF");
  EXPECT_STREQ(info.maker, "Unknow");
  EXPECT_EQ(info.format, 2);
  ASSERT_EQ(gm_info(dir.file("empty.gmd").c_str(), &info), 1);
  EXPECT_STREQ(info.title, "No title");

  // A type that is not known, here 9, is reported as format 0 and the image still counts as
  // readable.
  header.image_type = 9;
  test::HandImage(header).save(dir.file("odd.gmd"));
  ASSERT_EQ(gm_info(dir.file("odd.gmd").c_str(), &info), 1);
  EXPECT_EQ(info.format, 0);
}

TEST_F(ImageReaderTest, InfoOfAnAudioImageConvertsItsTableOfContents) {
  const auto toc = test::raw_toc({0, 20'000, 40'000}, 60'000);
  const std::string path = write_image(1, Bytes(kAudioSectorSize), nullptr, 0, toc);
  ImageInfo info;
  ASSERT_EQ(gm_info(path.c_str(), &info), 1);
  EXPECT_EQ(info.format, 0);
  EXPECT_EQ(info.toc.first, 1);
  EXPECT_EQ(info.toc.last, 3);
  EXPECT_EQ(info.toc.entries[2].start, 40'000u);
  // The last track has no following track, so its length runs to the end of the disc: 60,000 -
  // 40,000 = 20,000.
  EXPECT_EQ(info.toc.entries[2].length, 20'000u);
  // Minute, second and frame addresses start 150 sectors, or two seconds, before sector 0, so
  // 40,000 is converted as 40,150.
  EXPECT_EQ(info.toc.entries[2].start_msf, gm_lba_msf(40'150));
  // Three tracks fill entries 0 to 2, and the next one stays zero.
  EXPECT_EQ(info.toc.entries[3].start, 0u);

  // A data image's table is never converted.
  const std::string data = write_image(0, Bytes(2048), nullptr, 0, toc);
  ASSERT_EQ(gm_info(data.c_str(), &info), 1);
  // The same info still held 3 from the audio image, so 0 shows that the table was cleared.
  EXPECT_EQ(info.toc.last, 0);
}

TEST_F(ImageReaderTest, OpenTwiceFailsAndCloseWithoutOpenIsHarmless) {
  gm_close_file();
  const std::string path = write_image(1, Bytes(kAudioSectorSize));
  // A failed open leaves nothing open, so the next line can succeed without a close.
  EXPECT_EQ(gm_open_file(dir.file("none").c_str()), 0);
  EXPECT_EQ(gm_open_file(path.c_str()), 1);
  // The refused second open does not disturb the first, and one close is enough to end it.
  EXPECT_EQ(gm_open_file(path.c_str()), 0);
  gm_close_file();
  gm_close_file();
  Bytes out(kAudioSectorSize);
  // After the close a read delivers 0 bytes, not zero-filled sectors.
  EXPECT_EQ(gm_read_file(out.data(), 0, 1), 0u);
  EXPECT_EQ(gm_open_file(path.c_str()), 1);
}

TEST_F(ImageReaderTest, ReadsLoadEachBlockOnce) {
  const Bytes sectors = test::numbered_sectors(0, 100, kAudioSectorSize);
  const std::string path = write_image(1, sectors);
  ASSERT_EQ(gm_open_file(path.c_str()), 1);
  SectorReader& reader = SectorReader::process_reader();

  // Sector 31 ends block 0 and sector 32 begins block 1, so two sectors cost two loads.
  const Bytes got = read_sectors(31, 2);
  EXPECT_EQ(
      got, Bytes(sectors.begin() + 31 * kAudioSectorSize, sectors.begin() + 33 * kAudioSectorSize));
  EXPECT_EQ(reader.block_loads(), 2u);
  // Sector 33 lies in block 1, which is still held, so the count does not move.
  read_sectors(33, 1);
  EXPECT_EQ(reader.block_loads(), 2u);

  EXPECT_EQ(read_sectors(0, 100), sectors);
  EXPECT_EQ(reader.block_loads(), 6u);  // back to block 0, then 1, 2 and the partial 3
}

TEST_F(ImageReaderTest, SectorsOfUnreadableBlocksAreZeroAndReadingGoesOn) {
  const Bytes good = test::numbered_sectors(0, 32, kAudioSectorSize);
  const Bytes silence(kAudioBlockSize, 0);
  const Bytes corrupt(200, 0x11);
  // Three sectors and 5 bytes, so the cut falls inside a sector.
  const Bytes partial_record(good.begin(), good.begin() + 3 * kAudioSectorSize + 5);
  // Built by hand because each record pairs a chosen length field with a payload that need not
  // match it. Blocks 0 and 4 are good, to show that a bad neighbour does not spoil them.
  test::HandImage image(audio_header());
  image.add_record(0, kRawBlockMark, good);
  image.add_record(1, static_cast<std::uint32_t>(corrupt.size()), corrupt);  // not LZO data
  image.add_record(2, kAudioBlockSize, silence);  // stored length not below the block size
  image.add_record(3, 0xFFFFFFF0, {});            // stored length far too large
  image.add_record(4, kRawBlockMark, good);
  // Block 5 has no index entry.
  image.set_index_entry(6, 0x7FFFFFF0);                // past the end of the file
  image.add_record(7, kRawBlockMark, partial_record);  // the last record, cut short
  const std::string path = dir.file("hostile.gmd");
  image.save(path);

  ASSERT_EQ(gm_open_file(path.c_str()), 1);
  // One read covers all 8 blocks, so the reader has to carry on past each bad one within a single
  // call.
  const Bytes all = read_sectors(0, 8 * 32);
  auto block = [&](int k) {
    return Bytes(all.begin() + k * kAudioBlockSize, all.begin() + (k + 1) * kAudioBlockSize);
  };
  EXPECT_EQ(block(0), good);
  for (int k : {1, 2, 3, 5, 6}) EXPECT_EQ(block(k), silence) << "block " << k;
  EXPECT_EQ(block(4), good);

  // What is left of the cut record is kept to the last byte, and the rest of the block is zero.
  Bytes partial(kAudioBlockSize, 0);
  std::copy(partial_record.begin(), partial_record.end(), partial.begin());
  EXPECT_EQ(block(7), partial);

  // Far past the index, and where first + count wraps around.
  EXPECT_EQ(read_sectors(70'000'000, 2), Bytes(2 * kAudioSectorSize, 0));
  // In 32 bits 0xFFFFFFFF + 2 is 1, so the second sector number would wrap to 0. Zeros are
  // expected, not the start of the image.
  EXPECT_EQ(read_sectors(0xFFFFFFFF, 2), Bytes(2 * kAudioSectorSize, 0));
}

TEST_F(ImageReaderTest, AShortIndexLeavesTheMissingEntriesZero) {
  const std::string path = write_image(1, test::numbered_sectors(0, 32, kAudioSectorSize));
  Bytes file = test::read_file(path);
  // An entry has 4 bytes. The 2 that remain must not be used as an offset, so the block counts as
  // absent, and the image still opens.
  file.resize(kIndexOffset + 2);  // half of the first entry
  test::write_file(path, file);
  ASSERT_EQ(gm_open_file(path.c_str()), 1);
  EXPECT_EQ(read_sectors(0, 1), Bytes(kAudioSectorSize, 0));
}

TEST_F(ImageReaderTest, OnlyTheLastRawBlockMayBeShort) {
  // 70 sectors are two full blocks and 6 sectors, and without compression each full record takes 4
  // + 65,536 bytes, so cut positions can be computed.
  const Bytes sectors = test::numbered_sectors(0, 70, kDataSectorSize);
  const std::string path = write_image(0, sectors, nullptr, 0);
  const Bytes whole = test::read_file(path);
  struct Case {
    std::size_t cut_at;  // bytes kept past the records' start
    // The expected size of each block, or nullopt where the load must be refused.
    std::vector<std::optional<std::size_t>> blocks;
  };
  const std::size_t record = 4 + kDataBlockSize;
  // In the third case block 1 has lost data, but the index still lists block 2 after it, so block
  // 1 is refused and not taken as a short end.
  const Case cases[] = {
      {2 * record + 4 + 6 * kDataSectorSize, {65536, 65536, 6 * kDataSectorSize}},
      {2 * record + 4, {65536, 65536, std::nullopt}},       // nothing of the last block is left
      {record + 100, {65536, std::nullopt, std::nullopt}},  // cut inside a full block
  };
  for (const Case& c : cases) {
    test::write_file(dir.file("cut.gmd"),
                     Bytes(whole.begin(), whole.begin() + kFirstRecordOffset + c.cut_at));
    BlockReader reader;
    // The cuts lie behind the header and index, so opening works and only loading shows the
    // damage.
    ASSERT_TRUE(reader.open(dir.file("cut.gmd").c_str()));
    for (std::uint32_t k = 0; k < c.blocks.size(); ++k) {
      const auto block = reader.load(k, kDataBlockSize);
      EXPECT_EQ(block.has_value(), c.blocks[k].has_value()) << c.cut_at << " block " << k;
      // The presence check above has already reported a mismatch; this guard keeps an empty
      // optional from being read.
      if (block && c.blocks[k]) {
        EXPECT_EQ(block->size(), *c.blocks[k]);
      }
    }
  }
}

TEST_F(ImageReaderTest, AShortBlockBeforeTheLastIsRefused) {
  const Bytes short_block = test::numbered_sectors(0, 10, kDataSectorSize);
  // Block 1 starts at sector 32 even though block 0 holds only 10 sectors: positions follow the
  // block number, not the data before them. Accepting the short block would leave sectors 10 to 31
  // without data.
  const Bytes full_block = test::numbered_sectors(32, 32, kDataSectorSize);
  for (const test::Storage storage : {test::Storage::Raw, test::Storage::Compressed}) {
    const std::string damaged = dir.file("damaged.gmd");
    test::save_short_block_image(damaged, 0, 10, storage, false);
    BlockReader reader;
    ASSERT_TRUE(reader.open(damaged.c_str()));
    EXPECT_FALSE(reader.load(0, kDataBlockSize)) << "storage " << static_cast<int>(storage);
    // Refusing block 0 does not end the reader's work, and the next block still loads whole.
    const auto next = reader.load(1, kDataBlockSize);
    ASSERT_TRUE(next);
    EXPECT_EQ(Bytes(next->begin(), next->end()), full_block);

    const std::string last = dir.file("last.gmd");
    test::save_short_block_image(last, 0, 10, storage, true);
    // The same reader moves to the second file without a close, unlike gm_open_file, which refuses
    // a second open.
    ASSERT_TRUE(reader.open(last.c_str()));
    // The same 10 sectors are accepted when no block follows, and they come back at their true
    // length without padding.
    const auto partial = reader.load(0, kDataBlockSize);
    ASSERT_TRUE(partial) << "storage " << static_cast<int>(storage);
    EXPECT_EQ(Bytes(partial->begin(), partial->end()), short_block);
  }
}

}  // namespace
}  // namespace grelm::image
