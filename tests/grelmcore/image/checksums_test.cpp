// The checksum trailer as docs/checksum-trailer.md lays it out: where the writer puts it, each
// field in its place, the hashes those of xxHash, and the last record behind it ending the file.
#include "grelmcore/image/checksums.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include "facts/byte_order.h"
#include "grelmcore/image/writer.h"
#include "tests/grelmcore/test_image_files.h"

namespace grelm::test {
namespace {

// Writes images through ImageWriter, reads the files back as bytes and works out where each part
// must stand. The first test queues blocks one by one and checks the index, the trailer and its
// hashes; the second streams the same data with and without checksums and compares the two files.
// Hash fields are read with le64, which takes the low half at the given offset and the high half
// four bytes on.
std::uint64_t le64(const Bytes& bytes, std::size_t at) {
  return std::uint64_t{load_le32(&bytes[at])} | std::uint64_t{load_le32(&bytes[at + 4])} << 32;
}

TEST(ChecksumTrailer, StandsBeforeTheLastRecordFieldByField) {
  ScratchDir dir;
  const std::string path = dir.file("summed.gmd");
  // Random bytes stay raw: two full blocks and a last one of 6 sectors.
  const Bytes data = random_bytes(70 * image::kDataSectorSize, 3);
  image::ImageWriter writer(3);
  writer.set_checksums(true);
  ASSERT_TRUE(writer.begin_image(path.c_str(), image::make_image_header("t", "m", nullptr, 1)));
  // The last piece is cut to what is left: 70 sectors are 32 + 32 + 6.
  for (std::size_t at = 0; at < data.size(); at += image::kDataBlockSize) {
    ASSERT_TRUE(
        writer.queue_block(data.data() + at, std::min(image::kDataBlockSize, data.size() - at)));
  }
  ASSERT_TRUE(writer.finish_image(true));

  const Bytes file = read_file(path);
  // Index entry k is a 32-bit file offset, that of record k.
  const auto entry = [&](std::size_t k) { return load_le32(&file[image::kIndexOffset + 4 * k]); };
  ASSERT_EQ(entry(0), image::kFirstRecordOffset);
  ASSERT_EQ(entry(1), image::kFirstRecordOffset + 4 + image::kDataBlockSize);
  // Each raw record is a 4-byte mark and its data, so this is where the third record would start
  // without a trailer.
  const std::size_t trailer = entry(1) + 4 + image::kDataBlockSize;
  // 20 bytes of leading fields, 8 for each of the 3 block hashes, 16 for the whole-data hash and 8
  // for the trailer's own: 68.
  const std::size_t length = 44 + 8 * 3;
  EXPECT_EQ(entry(2), trailer + length);
  EXPECT_EQ(entry(3), 0u);
  // The last record, raw and 6 sectors long, ends the file.
  EXPECT_EQ(load_le32(&file[entry(2)]), image::kRawBlockMark);
  EXPECT_EQ(file.size(), entry(2) + 4 + 6 * image::kDataSectorSize);

  EXPECT_EQ(std::string(file.begin() + trailer, file.begin() + trailer + 8), "GMDSUMS1");
  EXPECT_EQ(load_le32(&file[trailer + 8]), length);
  EXPECT_EQ(load_le32(&file[trailer + 12]), 3u);
  EXPECT_EQ(load_le32(&file[trailer + 16]), 1u);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t from = k * image::kDataBlockSize;
    const std::size_t size = std::min(image::kDataBlockSize, data.size() - from);
    // Taken over the source data, not over the record with its mark.
    EXPECT_EQ(le64(file, trailer + 20 + 8 * k), XXH3_64bits(data.data() + from, size)) << k;
  }
  const XXH128_hash_t whole = XXH3_128bits(data.data(), data.size());
  // The block hashes end at 20 + 24 = 44, where the 128-bit hash starts, low half first.
  EXPECT_EQ(le64(file, trailer + 44), whole.low64);
  EXPECT_EQ(le64(file, trailer + 52), whole.high64);
  // The trailer's own hash covers all 60 bytes in front of it.
  EXPECT_EQ(le64(file, trailer + 60), XXH3_64bits(&file[trailer], 60));

  const image::TrailerFinding found = image::find_trailer(path.c_str());
  EXPECT_EQ(found.kind, image::TrailerFinding::Kind::Valid);
}

TEST(ChecksumTrailer, WithoutTheOptionTheImageIsAsBefore) {
  ScratchDir dir;
  // 40 sectors make a full block of 32 and a last one of 8, so there are two records.
  const Bytes data = random_bytes(40 * image::kDataSectorSize, 4);
  Bytes files[2];
  for (const bool checksums : {false, true}) {
    const std::string path = dir.file(checksums ? "summed.gmd" : "plain.gmd");
    image::ImageWriter writer(1);
    writer.set_checksums(checksums);
    image::ImageHeader header = image::make_image_header("t", "m", nullptr, 0);
    // Cleared so that the two headers cannot differ by the time they were made.
    header.date = {};
    ASSERT_TRUE(writer.begin_image(path.c_str(), header));
    writer.start_stream(40, nullptr);
    ASSERT_TRUE(writer.stream_bytes(data.data(), data.size()));
    ASSERT_TRUE(writer.finish_image(true));
    files[checksums ? 1 : 0] = read_file(path);
  }
  EXPECT_EQ(image::find_trailer(dir.file("plain.gmd").c_str()).kind,
            image::TrailerFinding::Kind::None);
  // Same header and first record; the trailer and the moved last record's place differ.
  const std::size_t second = image::kFirstRecordOffset + 4 + image::kDataBlockSize;
  // Two block hashes take 16 bytes, so the trailer adds 60 in all.
  ASSERT_EQ(files[1].size(), files[0].size() + 44 + 16);
  // Stops after index entry 0, because entry 1 points 60 bytes further on in the summed file.
  EXPECT_TRUE(
      std::equal(files[0].begin(), files[0].begin() + image::kIndexOffset + 4, files[1].begin()));
  EXPECT_TRUE(std::equal(files[0].begin() + image::kFirstRecordOffset, files[0].begin() + second,
                         files[1].begin() + image::kFirstRecordOffset));
  EXPECT_TRUE(
      std::equal(files[0].begin() + second, files[0].end(), files[1].begin() + second + 60));
}

}  // namespace
}  // namespace grelm::test
