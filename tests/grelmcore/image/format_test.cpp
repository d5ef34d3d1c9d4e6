// The image format rules: header layout and check, CRC-32, passwords, text fields, block records.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <string>

#include "../test_image_files.h"
#include "facts/byte_order.h"
#include "facts/image_format.h"

namespace grelm::image {
namespace {

// Pins the image format functions to fixed bytes and values, mostly without touching a file.
// Headers are encoded, sealed and then altered one way at a time, so that each check fails for its
// own reason; passwords, text fields and block records are tried at their limits. This constant is
// a text whose CRC-32 is 0, which the CRC test confirms and the password tests rely on, since a
// stored 0 means that no password is set.
const char kZeroCrcPassword[] = "grelm\x4f\x0e\x88\xf5";

std::uint32_t crc_of(const std::string& text) {
  return crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(Crc32, MatchesTheIeeeCheckValues) {
  EXPECT_EQ(crc_of(""), 0u);
  EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(crc_of(kZeroCrcPassword), 0u);
}

TEST(ImageHeader, EncodesEveryFieldAtItsOffsetLittleEndian) {
  ImageHeader header;
  header.image_type = 2;
  // The first and last bytes of the table fix both its ends: it starts at 8, and 8 + 803 = 811.
  header.toc[0] = 0xAB;
  header.toc[803] = 0xCD;
  header.title = make_text_field("Title", kNoTitle);
  header.maker = make_text_field("Maker", kDefaultMaker);
  header.date = {126, 11, 18, 14, 30, 59};
  header.password_check = 0x11223344;
  header.compression = 7;
  header.header_check = 0xA1B2C3D4;

  const HeaderBytes bytes = encode_header(header);
  EXPECT_EQ(std::memcmp(&bytes[0], "DNEW", 4), 0);
  EXPECT_EQ(bytes[4], 152);
  // 152 fits in one byte, so a zero here shows that the low byte comes first.
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[6], 2);
  EXPECT_EQ(bytes[8], 0xAB);
  EXPECT_EQ(bytes[811], 0xCD);
  // Six bytes include the zero after the text; the next field starts at 812 + 16 = 828.
  EXPECT_EQ(std::memcmp(&bytes[812], "Title\0", 6), 0);
  EXPECT_EQ(std::memcmp(&bytes[828], "Maker\0", 6), 0);
  const std::uint8_t date[] = {126, 11, 18, 14, 30, 59};
  EXPECT_EQ(std::memcmp(&bytes[844], date, 6), 0);
  // Three 32-bit values in a row: the password check at 850, the compression at 854 and the header
  // check at 858.
  const std::uint8_t tail[] = {0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(std::memcmp(&bytes[850], tail, sizeof(tail)), 0);

  const ImageHeader back = decode_header(bytes);
  // Encoding again compares every byte, including those not checked one by one above.
  EXPECT_EQ(encode_header(back), bytes);
}

TEST(ImageHeader, ValidationChecksMagicCheckValueAndOptionallyVersion) {
  HeaderBytes sealed = encode_header(ImageHeader{});
  seal_header(sealed);
  EXPECT_EQ(load_le32(&sealed[header_offset::kHeaderCheck]), compute_header_check(sealed));
  EXPECT_TRUE(header_is_valid(sealed, VersionRule::Require));

  HeaderBytes wrong_magic = sealed;
  wrong_magic[0] = 'X';
  // Sealed again so that the check value fits and only the magic can be the reason for refusal.
  seal_header(wrong_magic);
  EXPECT_FALSE(header_is_valid(wrong_magic, VersionRule::Ignore));

  HeaderBytes tampered = sealed;
  // Not sealed afterwards, so the changed title byte no longer fits the stored check value.
  tampered[812] ^= 1;
  EXPECT_FALSE(header_is_valid(tampered, VersionRule::Ignore));

  ImageHeader old_version;
  old_version.version = 151;
  HeaderBytes old_bytes = encode_header(old_version);
  // With a fitting check value, only the version rule decides between the two results below.
  seal_header(old_bytes);
  EXPECT_TRUE(header_is_valid(old_bytes, VersionRule::Ignore));
  EXPECT_FALSE(header_is_valid(old_bytes, VersionRule::Require));
}

TEST(Password, CheckValueAndAcceptance) {
  EXPECT_EQ(password_check_of(nullptr), 0u);
  EXPECT_EQ(password_check_of(""), 0u);
  EXPECT_EQ(password_check_of("secret"), crc_of("secret"));
  // A CRC of 0 is stored as 1, or the image would open with any password.
  EXPECT_EQ(password_check_of(kZeroCrcPassword), 1u);

  struct Case {
    std::uint32_t stored;
    const char* password;
    bool accepted;
  };
  // A stored 0 lets everything in, even a missing password; otherwise a null or wrong text is
  // refused, and case counts.
  const Case cases[] = {
      {0, nullptr, true},
      {0, "anything", true},
      {crc_of("secret"), "secret", true},
      {crc_of("secret"), "Secret", false},
      {crc_of("secret"), nullptr, false},
      {crc_of("secret"), "", false},
      {1, "", true},  // an empty text has CRC 0, taken as 1
      {1, kZeroCrcPassword, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(password_accepted(c.stored, c.password), c.accepted)
        << "stored " << c.stored << " password " << (c.password ? c.password : "(none)");
  }
}

TEST(TextField, KeepsAtMostSixteenBytesOrTheFallback) {
  // Twenty letters are cut to sixteen, and a full field has no room for a terminating zero.
  const TextField long_title = make_text_field("ABCDEFGHIJKLMNOPQRST", kNoTitle);
  EXPECT_EQ(std::string(long_title.begin(), long_title.end()), "ABCDEFGHIJKLMNOP");

  // The cast gives both list elements the same type, which the braced list needs.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    const TextField title = make_text_field(empty, kNoTitle);
    EXPECT_EQ(std::memcmp(title.data(), "No title\0", 9), 0);
    const TextField maker = make_text_field(empty, kDefaultMaker);
    EXPECT_EQ(std::memcmp(maker.data(), "Grelm CD 2002\0", 14), 0);
  }
}

TEST(TextField, IsCutAtACharacterBoundary) {
  struct Case {
    const char* text;
    std::string kept;
  };
  const Case cases[] = {
      // 15 ASCII bytes and a two-byte character: the character would end at byte 17.
      {"ABCDEFGHIJKLMNO\xC3\xA9", "ABCDEFGHIJKLMNO"},
      // Eight two-byte characters fill the field exactly; a ninth does not fit.
      {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84",
       "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
      // A four-byte character starting at byte 14.
      {"ABCDEFGHIJKLMN\xF0\x9F\x92\xBF", "ABCDEFGHIJKLMN"},
  };
  for (const Case& c : cases) {
    const TextField field = make_text_field(c.text, kNoTitle);
    const std::string stored(field.begin(), field.end());
    // When the text fills all 16 bytes, find returns npos and substr keeps the whole field.
    EXPECT_EQ(stored.substr(0, stored.find('\0')), c.kept) << c.text;
  }
}

TEST(BlockRecord, StoredLengthMustBeRawMarkOrBelowTheBlockSize) {
  EXPECT_TRUE(stored_length_is_valid(kRawBlockMark, kDataBlockSize));
  EXPECT_TRUE(stored_length_is_valid(0, kDataBlockSize));
  EXPECT_TRUE(stored_length_is_valid(65535, kDataBlockSize));
  EXPECT_FALSE(stored_length_is_valid(65536, kDataBlockSize));
  // The limit follows the block size passed in, so a length refused for a data block can be valid
  // for audio.
  EXPECT_TRUE(stored_length_is_valid(75263, kAudioBlockSize));
  EXPECT_FALSE(stored_length_is_valid(75264, kAudioBlockSize));
  // A huge length that is not the raw mark gets no exception.
  EXPECT_FALSE(stored_length_is_valid(0xFFFFFFFE, kAudioBlockSize));
}

TEST(BlockRecord, DecompressionIsBoundedByTheOutputBuffer) {
  const test::Bytes raw(kDataBlockSize, 0x5A);
  // LZO can make data that does not compress slightly longer; this is its worst case, 65536 + 4096
  // + 67 = 69699 bytes.
  test::Bytes packed(raw.size() + raw.size() / 16 + 67);
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint packed_length = 0;
  // LZO has to be initialised before its first use.
  ASSERT_EQ(lzo_init(), LZO_E_OK);
  ASSERT_EQ(lzo1x_1_compress(raw.data(), raw.size(), packed.data(), &packed_length, work.data()),
            LZO_E_OK);
  // The decompressor takes the size of the buffer as the length of its input, so the unused tail
  // has to go.
  packed.resize(packed_length);

  test::Bytes out(kDataBlockSize);
  EXPECT_EQ(decompress_block(packed, out), kDataBlockSize);
  EXPECT_EQ(out, raw);

  // One byte short is enough: the block must be refused, not cut.
  test::Bytes too_small(kDataBlockSize - 1, 0xEE);
  EXPECT_FALSE(decompress_block(packed, too_small));

  test::Bytes corrupt = packed;
  corrupt[corrupt.size() / 2] ^= 0xFF;
  corrupt.back() ^= 0xFF;
  EXPECT_FALSE(decompress_block(corrupt, out));
  EXPECT_FALSE(decompress_block(test::random_bytes(300, 1), out));
}

TEST(ImageTypes, SectorAndBlockSizes) {
  EXPECT_EQ(block_size_of(0), 65536u);
  // 32 sectors of 2352 bytes make 75264.
  EXPECT_EQ(block_size_of(1), 75264u);
  EXPECT_EQ(block_size_of(2), 65536u);
  EXPECT_EQ(sector_size_of(1), 2352u);
}

}  // namespace
}  // namespace grelm::image
